/*
 * Holds an account and stores it in two places: the archive takes the user name, the address and
 * the server flag, the credential store takes the password. The user name links the two, since
 * encoding and decoding build the same key from it. A separate path writes the account as JSON.
 */
#include "server/QMAccount.h"

#include "platform/CredentialStore.h"
#include "platform/Log.h"

namespace {
// Reading and writing share these names; changing one leaves the values in existing archives
// unfound.
constexpr const char* kUsernameArchiveKey = "Username";
constexpr const char* kEmailAddressArchiveKey = "EmailAddress";
constexpr const char* kExistsOnServerArchiveKey = "ExistsOnServer";
}  // namespace

std::string credentialKeyForAccount(const std::string& username) { return "QuenmarshAccountPassword:" + username; }

QMAccount::QMAccount(OptionalText username, OptionalText password, OptionalText emailAddress)
    : _username(std::move(username)), _password(std::move(password)), _emailAddress(std::move(emailAddress)) {}

QMAccountPtr QMAccount::accountWithUsernamePasswordEmailAddress(OptionalText username, OptionalText password,
                                                                OptionalText emailAddress) {
  return std::make_shared<QMAccount>(std::move(username), std::move(password), std::move(emailAddress));
}

void QMAccount::encodeWithCoder(KeyedArchive& coder) const {
  coder.encodeText(kUsernameArchiveKey, _username);
  coder.encodeText(kEmailAddressArchiveKey, _emailAddress);
  coder.encodeBool(kExistsOnServerArchiveKey, _existsOnServer);
  if (!_username) return;  // a password can only be filed under a user name
  // A refusal is only logged: the archive entries are already written by then and do not hold the
  // password.
  if (!CredentialStore::standard()->setSecret(credentialKeyForAccount(*_username), _password)) {
    LOG_ERROR("The credential store refused the password of the account");
  }
}

QMAccountPtr QMAccount::initWithCoder(const KeyedArchive& coder) {
  OptionalText username = coder.decodeText(kUsernameArchiveKey);
  OptionalText password;
  // Without a user name there is no key to look under, so the password stays absent.
  if (username) password = CredentialStore::standard()->secret(credentialKeyForAccount(*username));
  auto account = accountWithUsernamePasswordEmailAddress(username, password, coder.decodeText(kEmailAddressArchiveKey));
  account->setExistsOnServer(coder.decodeBool(kExistsOnServerArchiveKey));
  return account;
}

nlohmann::ordered_json QMAccount::proxyForJson() const {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  const std::pair<const char*, const OptionalText*> members[] = {
      {"username", &_username}, {"password", &_password}, {"emailAddress", &_emailAddress}};
  for (const auto& [name, value] : members) {
    // With a user name and an address but no password, the object holds only "username"; the
    // address is left out as well.
    if (!*value) break;
    object[name] = **value;
  }
  return object;
}
