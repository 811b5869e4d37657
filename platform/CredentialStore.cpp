#include "platform/CredentialStore.h"

namespace {
std::mutex g_standardLock;
std::shared_ptr<CredentialStore> g_standard;
}  // namespace

std::shared_ptr<CredentialStore> CredentialStore::standard() {
  std::lock_guard<std::mutex> hold(g_standardLock);
  if (!g_standard) g_standard = std::make_shared<MemoryCredentialStore>();  // replaced by the real stores
  return g_standard;
}

void CredentialStore::setStandard(std::shared_ptr<CredentialStore> store) {
  std::lock_guard<std::mutex> hold(g_standardLock);
  g_standard = std::move(store);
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
