// Credentials in a file of their own, for sessions without a Secret Service: one JSON
// object, mode 0600, in a private folder, replaced atomically on every change.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "platform/CredentialStore.h"

class FileCredentialStore : public CredentialStore {
 public:
  explicit FileCredentialStore(std::filesystem::path path);

  // <documents folder>/.credentials/credentials.json, the folder made with mode 0700.
  // None when no private folder can be made.
  static std::optional<std::filesystem::path> defaultPath();

  std::optional<std::string> secret(const std::string& key) override;
  bool setSecret(const std::string& key, const std::optional<std::string>& value) override;

 private:
  std::filesystem::path _path;
  std::mutex _lock;
};
