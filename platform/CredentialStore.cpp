#include "platform/CredentialStore.h"

#include "platform/FileCredentialStore.h"
#include "platform/Log.h"
#include "platform/SecretServiceCredentialStore.h"

namespace {

std::mutex g_standardCredentialsLock;
std::shared_ptr<CredentialStore> g_standardCredentials;

// Asks the session once; the choice holds until setStandard replaces it.
std::shared_ptr<CredentialStore> chooseStandardStore() {
  std::string reason;
  if (SecretServiceCredentialStore::reachable(reason)) return std::make_shared<SecretServiceCredentialStore>();
  if (auto path = FileCredentialStore::defaultPath()) {
    LOG_WARNING("No usable Secret Service (%s); credentials are kept in %s", reason.c_str(), path->c_str());
    return std::make_shared<FileCredentialStore>(*path);
  }
  LOG_WARNING("No usable Secret Service (%s) and no private data folder; credentials last only for this run",
              reason.c_str());
  return std::make_shared<MemoryCredentialStore>();
}

}  // namespace

std::shared_ptr<CredentialStore> CredentialStore::standard() {
  std::lock_guard<std::mutex> hold(g_standardCredentialsLock);
  if (!g_standardCredentials) g_standardCredentials = chooseStandardStore();
  return g_standardCredentials;
}

void CredentialStore::setStandard(std::shared_ptr<CredentialStore> store) {
  std::lock_guard<std::mutex> hold(g_standardCredentialsLock);
  g_standardCredentials = std::move(store);
}

std::optional<std::string> MemoryCredentialStore::secret(const std::string& key) {
  std::lock_guard<std::mutex> hold(_lock);
  auto found = _items.find(key);
  if (found == _items.end()) return std::nullopt;
  return found->second;
}

bool MemoryCredentialStore::setSecret(const std::string& key, const std::optional<std::string>& value) {
  std::lock_guard<std::mutex> hold(_lock);
  if (value) _items[key] = *value;
  else _items.erase(key);
  return true;
}
