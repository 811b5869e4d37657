/*
 * Reads, stores and deletes one secret at a time through libsecret's blocking calls, finding each
 * item by its "key" attribute. secret() and setSecret() share a mutex and judge the outcome by the
 * GError, which takeMessage() turns into log text and frees. A failure and an absent key both come
 * back from secret() as an empty optional, but the failure alone is logged. reachable() is static
 * and takes no lock, so it can be asked before a store exists.
 */
#include "platform/SecretServiceCredentialStore.h"

#include <libsecret/secret.h>

#include <memory>

#include "platform/Log.h"

namespace {

SecretSchema makeSchema() {
  SecretSchema schema{};
  schema.name = "org.drivanta.Credential";
  schema.flags = SECRET_SCHEMA_NONE;
  // The zeroed entries after this one end the attribute list for libsecret.
  schema.attributes[0] = {"key", SECRET_SCHEMA_ATTRIBUTE_STRING};
  return schema;
}

const SecretSchema* credentialSchema() {
  static const SecretSchema schema = makeSchema();
  return &schema;
}

// Takes ownership of a GError and gives its message.
std::string takeMessage(GError* error) {
  std::string message = error->message ? error->message : "unknown error";
  g_error_free(error);
  return message;
}

struct GObjectRelease {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectRelease>;

}  // namespace

bool SecretServiceCredentialStore::reachable(std::string& reason) {
  GError* error = nullptr;
  GObjectPtr<SecretService> service(secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error));
  if (!service) {
    reason = error ? takeMessage(error) : "no Secret Service";
    return false;
  }
  GObjectPtr<SecretCollection> keyring(secret_collection_for_alias_sync(
      service.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error));
  if (!keyring) {
    reason = error ? takeMessage(error) : "the Secret Service has no default keyring";
    return false;
  }
  // A locked keyring would ask for its password on every use; headless sessions cannot answer.
  if (secret_collection_get_locked(keyring.get())) {
    reason = "the default keyring is locked";
    return false;
  }
  return true;
}

std::optional<std::string> SecretServiceCredentialStore::secret(const std::string& key) {
  std::lock_guard<std::mutex> hold(_lock);
  GError* error = nullptr;
  gchar* value = secret_password_lookup_sync(credentialSchema(), nullptr, &error, "key", key.c_str(), nullptr);
  if (error != nullptr) {
    LOG_ERROR("Cannot read the credential %s from the Secret Service: %s", key.c_str(), takeMessage(error).c_str());
    return std::nullopt;
  }
  if (value == nullptr) return std::nullopt;
  // libsecret's buffer goes back through its own free, which wipes it, so the text is copied
  // first.
  std::string text(value);
  secret_password_free(value);
  return text;
}

bool SecretServiceCredentialStore::setSecret(const std::string& key, const std::optional<std::string>& value) {
  std::lock_guard<std::mutex> hold(_lock);
  GError* error = nullptr;
  if (value) {
    // Given a length, the check also turns down embedded NUL bytes, so c_str() below cannot cut a
    // value short.
    if (!g_utf8_validate(value->data(), static_cast<gssize>(value->size()), nullptr)) {
      LOG_ERROR("The credential %s is not UTF-8 text; not stored", key.c_str());
      return false;
    }
    std::string label = "Drivanta " + key;
    // Storing under a key that already has an item replaces that item.
    secret_password_store_sync(credentialSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value->c_str(), nullptr,
                               &error, "key", key.c_str(), nullptr);
  } else {
    // Clearing a key that has no item sets no error, so it counts as success.
    secret_password_clear_sync(credentialSchema(), nullptr, &error, "key", key.c_str(), nullptr);
  }
  if (error != nullptr) {
    LOG_ERROR("The Secret Service refused the credential %s: %s", key.c_str(), takeMessage(error).c_str());
    return false;
  }
  return true;
}
