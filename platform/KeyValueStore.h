// A persistent key-value store private to the application, safe from any thread.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class KeyValueStore {
 public:
  virtual ~KeyValueStore() = default;
  virtual std::optional<nlohmann::json> value(const std::string& key) const = 0;
  // Throws std::runtime_error when the value cannot be stored; the old value stays.
  virtual void setValue(const std::string& key, const nlohmann::json& value) = 0;
  virtual void removeValue(const std::string& key) = 0;

  bool boolValue(const std::string& key) const;          // false when absent
  long long integerValue(const std::string& key) const;  // 0 when absent
  std::optional<std::string> stringValue(const std::string& key) const;

  // What a damaged file on opening made the store do ("... is damaged, kept as ..."),
  // for programs that tell the user; none when it opened cleanly.
  virtual std::optional<std::string> damageNotice() const { return std::nullopt; }

  // The application's store: settings.json in the private config folder.
  static std::shared_ptr<KeyValueStore> standard();
  static void setStandard(std::shared_ptr<KeyValueStore> store);
};

// One JSON file, mode 0600, replaced atomically on every write.
class FileKeyValueStore : public KeyValueStore {
 public:
  explicit FileKeyValueStore(std::filesystem::path path);
  std::optional<nlohmann::json> value(const std::string& key) const override;
  void setValue(const std::string& key, const nlohmann::json& value) override;
  void removeValue(const std::string& key) override;
  std::optional<std::string> damageNotice() const override { return _damageNotice; }

 private:
  void persist(const nlohmann::json& values);
  std::optional<std::string> _damageNotice;

  std::filesystem::path _path;
  mutable std::mutex _lock;
  nlohmann::json _values;
};

// Memory only; for tests and when no config folder can be made.
class MemoryKeyValueStore : public KeyValueStore {
 public:
  std::optional<nlohmann::json> value(const std::string& key) const override;
  void setValue(const std::string& key, const nlohmann::json& value) override;
  void removeValue(const std::string& key) override;
  bool failWrites = false;  // a store that raises on every write, for tests

 private:
  mutable std::mutex _lock;
  nlohmann::json _values = nlohmann::json::object();
};
