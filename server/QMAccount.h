// The user's account on the server as the phone describes it when asking for one.
#pragma once

#include <memory>

#include <nlohmann/json.hpp>

#include "platform/Bytes.h"
#include "platform/KeyedArchive.h"

class QMAccount;
using QMAccountPtr = std::shared_ptr<QMAccount>;

class QMAccount {
 public:
  QMAccount(OptionalText username, OptionalText password, OptionalText emailAddress);
  static QMAccountPtr accountWithUsernamePasswordEmailAddress(OptionalText username, OptionalText password,
                                                              OptionalText emailAddress);

  const OptionalText& username() const { return _username; }
  void setUsername(OptionalText value) { _username = std::move(value); }
  const OptionalText& password() const { return _password; }
  void setPassword(OptionalText value) { _password = std::move(value); }
  const OptionalText& emailAddress() const { return _emailAddress; }
  void setEmailAddress(OptionalText value) { _emailAddress = std::move(value); }
  bool existsOnServer() const { return _existsOnServer; }
  void setExistsOnServer(bool value) { _existsOnServer = value; }

  // The archive holds "Username", "EmailAddress" and "ExistsOnServer"; the password
  // goes to the credential store, filed under the user name, and never into the archive.
  void encodeWithCoder(KeyedArchive& coder) const;
  static QMAccountPtr initWithCoder(const KeyedArchive& coder);

  // "username", "password", "emailAddress", ending before the first absent one.
  nlohmann::ordered_json proxyForJson() const;

 private:
  OptionalText _username;
  OptionalText _password;
  OptionalText _emailAddress;
  bool _existsOnServer = false;
};

// The credential store key under which an account's password is filed.
std::string credentialKeyForAccount(const std::string& username);
