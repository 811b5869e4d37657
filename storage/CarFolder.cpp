#include "storage/CarFolder.h"

#include <algorithm>
#include <system_error>

#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Uuid.h"
#include "platform/FreeName.h"

namespace carfolder {
namespace {

constexpr const char* kUploadFilePrefix = "SerializedScanToolResponses-";
constexpr const char* kJsonSuffix = ".json";

bool endsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// An identifier from a damaged file or the network may hold anything: show at most
// a short, printable prefix of it (file names whole, up to the system's limit).
std::string printable(const std::string& text, std::size_t limit = 40) {
  std::string shown;
  for (char c : text.substr(0, limit)) shown += (c >= 0x20 && c < 0x7F) ? c : '?';
  return text.size() > limit ? shown + "..." : shown;
}

constexpr std::size_t kLongestFileName = 255;

bool somethingAt(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found;
}

// The folder's entries, not recursively; empty when it cannot be listed. Never throws.
std::vector<std::filesystem::directory_entry> entriesOf(const std::filesystem::path& folder) {
  std::vector<std::filesystem::directory_entry> entries;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    entries.push_back(*it);
  }
  return entries;
}

}  // namespace

std::optional<std::filesystem::path> pathForCarID(const OptionalText& carID) {
  if (!carID || !isCanonicalUUID(*carID)) {
    LOG_ERROR("Refusing car identifier \"%s\": not an upper-case UUID", carID ? printable(*carID).c_str() : "(null)");
    return std::nullopt;
  }
  auto documents = paths::documentsFolder();
  if (!documents) return std::nullopt;
  return *documents / *carID;
}

bool createFolder(const OptionalText& carID) {
  auto folder = pathForCarID(carID);
  if (!folder) return false;
  std::error_code error;
  if (!somethingAt(*folder)) std::filesystem::create_directory(*folder, error);
  return std::filesystem::is_directory(*folder, error);
}

bool removeFolder(const OptionalText& carID) {
  auto folder = pathForCarID(carID);
  if (!folder) return false;
  if (somethingAt(*folder)) {
    std::error_code error;
    std::filesystem::remove_all(*folder, error);
    if (error) LOG_NSERROR(error.value(), error.category().name(), error.message());
  }
  return somethingAt(*folder);
}

std::vector<std::string> carIDsWithFolders() {
  std::vector<std::string> carIDs;
  auto documents = paths::documentsFolder();
  if (!documents) return carIDs;
  std::error_code error;
  for (const auto& entry : entriesOf(*documents)) {
    std::string name = entry.path().filename().string();
    if (isCanonicalUUID(name) && entry.is_directory(error) && !entry.is_symlink(error)) carIDs.push_back(name);
  }
  std::sort(carIDs.begin(), carIDs.end());
  return carIDs;
}

bool isUploadFileName(const std::string& name) {
  return name.rfind(kUploadFilePrefix, 0) == 0 && endsWith(name, kJsonSuffix) &&
         name.find('/') == std::string::npos;
}

std::vector<std::filesystem::path> uploadFilesForCarID(const OptionalText& carID) {
  std::vector<std::filesystem::path> files;
  auto folder = pathForCarID(carID);
  if (!folder) return files;
  std::error_code error;
  for (const auto& entry : entriesOf(*folder)) {
    if (entry.is_regular_file(error) && isUploadFileName(entry.path().filename().string())) {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

bool hasUploadFiles(const OptionalText& carID) { return !uploadFilesForCarID(carID).empty(); }

bool removeUploadFile(const OptionalText& carID, const std::string& fileName) {
  if (!isUploadFileName(fileName)) {
    LOG_ERROR("Refusing to delete \"%s\": not an upload file", printable(fileName).c_str());
    return false;
  }
  auto folder = pathForCarID(carID);
  if (!folder) return false;
  std::error_code error;
  std::filesystem::remove(*folder / fileName, error);
  if (error) LOG_NSERROR(error.value(), error.category().name(), error.message());
  return !somethingAt(*folder / fileName);
}

std::optional<std::filesystem::path> setUploadFileAside(const OptionalText& carID, const std::string& fileName) {
  if (!isUploadFileName(fileName)) return std::nullopt;
  auto folder = pathForCarID(carID);
  if (!folder) return std::nullopt;
  auto aside = moveAside(*folder / fileName);
  if (aside) {
    LOG_ERROR("Upload file \"%s\" is not a list of replies; kept aside as \"%s\"",
              printable(fileName, kLongestFileName).c_str(),
              printable(aside->filename().string(), kLongestFileName).c_str());
  } else {
    LOG_ERROR("Upload file \"%s\" is not a list of replies and could not be set aside",
              printable(fileName, kLongestFileName).c_str());
  }
  return aside;
}

}  // namespace carfolder
