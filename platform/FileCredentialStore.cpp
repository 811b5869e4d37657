#include "platform/FileCredentialStore.h"

#include <sys/stat.h>

#include <cerrno>

#include <nlohmann/json.hpp>

#include "platform/BoundedJson.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Paths.h"

namespace {

// The stored items; an empty object when the file is missing, none when it is damaged.
std::optional<nlohmann::json> loadItems(const std::filesystem::path& path) {
  auto text = readTextFile(path);
  if (!text) return nlohmann::json::object();
  std::string refusal;
  auto items = parseBoundedJson(*text, JsonBounds{1 << 20}, refusal);
  if (!items || !items->is_object()) {
    LOG_ERROR("Credential file %s is damaged (%s)", path.c_str(), items ? "not a JSON object" : refusal.c_str());
    return std::nullopt;
  }
  return items;
}

}  // namespace

FileCredentialStore::FileCredentialStore(std::filesystem::path path) : _path(std::move(path)) {}

std::optional<std::filesystem::path> FileCredentialStore::defaultPath() {
  auto documents = paths::documentsFolder();
  if (!documents) return std::nullopt;
  auto folder = *documents / ".credentials";
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  return folder / "credentials.json";
}

std::optional<std::string> FileCredentialStore::secret(const std::string& key) {
  std::lock_guard<std::mutex> hold(_lock);
  auto items = loadItems(_path);
  if (!items) return std::nullopt;
  auto found = items->find(key);
  if (found == items->end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

bool FileCredentialStore::setSecret(const std::string& key, const std::optional<std::string>& value) {
  std::lock_guard<std::mutex> hold(_lock);
  auto items = loadItems(_path);
  if (!items) {
    LOG_ERROR("The credential file %s is damaged; starting it afresh", _path.c_str());
    items = nlohmann::json::object();
  }
  if (value) {
    (*items)[key] = *value;
  } else if (items->erase(key) == 0) {
    return true;
  }
  std::string text;
  try {
    text = items->dump();
  } catch (const nlohmann::json::exception&) {
    LOG_ERROR("The credential %s is not UTF-8 text; not stored", key.c_str());
    return false;
  }
  if (!writeFileAtomically(_path, text, 0600)) {
    LOG_ERROR("Cannot write the credential file %s", _path.c_str());
    return false;
  }
  return true;
}
