// A protected store for secrets (the account password), one item per key.
//
// standard() is the Secret Service (libsecret) when the session offers one; else a
// file of its own in the private data folder with mode 0600, announced by one
// WARNING line. Secret values never reach a log line.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  // None when no item exists (or the store cannot be read).
  virtual std::optional<std::string> secret(const std::string& key) = 0;
  // Replaces the item; none deletes it. False when the store refused.
  virtual bool setSecret(const std::string& key, const std::optional<std::string>& value) = 0;

  static std::shared_ptr<CredentialStore> standard();
  static void setStandard(std::shared_ptr<CredentialStore> store);
};

// Memory only, for tests.
class MemoryCredentialStore : public CredentialStore {
 public:
  std::optional<std::string> secret(const std::string& key) override;
  bool setSecret(const std::string& key, const std::optional<std::string>& value) override;

 private:
  std::mutex _lock;
  std::map<std::string, std::string> _items;
};
