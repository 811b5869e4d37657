#include "platform/KeyValueStore.h"

#include <stdexcept>
#include <system_error>

#include "platform/BoundedJson.h"
#include "platform/Files.h"
#include "platform/FreeName.h"
#include "platform/Log.h"
#include "platform/Paths.h"

namespace {
std::mutex g_standardStoreLock;
std::shared_ptr<KeyValueStore> g_standardStore;
// Settings are a few short values; anything far larger is not a settings file.
constexpr JsonBounds kSettingsBounds{1 << 20};
}  // namespace

bool KeyValueStore::boolValue(const std::string& key) const {
  auto stored = value(key);
  return stored && stored->is_boolean() && stored->get<bool>();
}

long long KeyValueStore::integerValue(const std::string& key) const {
  auto stored = value(key);
  return stored && stored->is_number_integer() ? stored->get<long long>() : 0;
}

std::optional<std::string> KeyValueStore::stringValue(const std::string& key) const {
  auto stored = value(key);
  if (!stored || !stored->is_string()) return std::nullopt;
  return stored->get<std::string>();
}

std::shared_ptr<KeyValueStore> KeyValueStore::standard() {
  std::lock_guard<std::mutex> hold(g_standardStoreLock);
  if (!g_standardStore) {
    auto folder = paths::configFolder();
    if (folder) {
      g_standardStore = std::make_shared<FileKeyValueStore>(*folder / "settings.json");
    } else {
      LOG_ERROR("No private config folder; settings last only for this run");
      g_standardStore = std::make_shared<MemoryKeyValueStore>();
    }
  }
  return g_standardStore;
}

void KeyValueStore::setStandard(std::shared_ptr<KeyValueStore> store) {
  std::lock_guard<std::mutex> hold(g_standardStoreLock);
  g_standardStore = std::move(store);
}

FileKeyValueStore::FileKeyValueStore(std::filesystem::path path) : _path(std::move(path)) {
  _values = nlohmann::json::object();
  std::error_code error;
  if (std::filesystem::symlink_status(_path, error).type() == std::filesystem::file_type::not_found) return;
  auto text = readTextFile(_path);
  std::string refusal = "unreadable";
  auto parsed = text ? parseBoundedJson(*text, kSettingsBounds, refusal) : std::nullopt;
  if (parsed && parsed->is_object()) {
    _values = std::move(*parsed);
    return;
  }
  if (parsed) refusal = "not a JSON object";
  // Kept aside so that the next write does not destroy what the user had set.
  auto aside = moveAside(_path);
  _damageNotice = "the settings file " + _path.string() +
                  (aside ? " is damaged, kept as " + aside->filename().string() : std::string(" is damaged and could not be set aside")) +
                  "; starting from the defaults";
  LOG_ERROR("Settings file %s is damaged (%s), kept as %s; starting from the defaults", _path.c_str(),
            refusal.c_str(), aside ? aside->filename().c_str() : "(could not be renamed)");
}

std::optional<nlohmann::json> FileKeyValueStore::value(const std::string& key) const {
  std::lock_guard<std::mutex> hold(_lock);
  auto found = _values.find(key);
  if (found == _values.end()) return std::nullopt;
  return *found;
}

void FileKeyValueStore::persist(const nlohmann::json& values) {
  if (!writeFileAtomically(_path, values.dump(2), 0600)) {
    throw std::runtime_error("cannot write settings file " + _path.string());
  }
}

void FileKeyValueStore::setValue(const std::string& key, const nlohmann::json& value) {
  std::lock_guard<std::mutex> hold(_lock);
  nlohmann::json next = _values;
  next[key] = value;
  persist(next);
  _values = std::move(next);
}

void FileKeyValueStore::removeValue(const std::string& key) {
  std::lock_guard<std::mutex> hold(_lock);
  if (!_values.contains(key)) return;
  nlohmann::json next = _values;
  next.erase(key);
  persist(next);
  _values = std::move(next);
}

std::optional<nlohmann::json> MemoryKeyValueStore::value(const std::string& key) const {
  std::lock_guard<std::mutex> hold(_lock);
  auto found = _values.find(key);
  if (found == _values.end()) return std::nullopt;
  return *found;
}

void MemoryKeyValueStore::setValue(const std::string& key, const nlohmann::json& value) {
  std::lock_guard<std::mutex> hold(_lock);
  if (failWrites) throw std::runtime_error("store refuses writes");
  _values[key] = value;
}

void MemoryKeyValueStore::removeValue(const std::string& key) {
  std::lock_guard<std::mutex> hold(_lock);
  if (failWrites) throw std::runtime_error("store refuses writes");
  _values.erase(key);
}
