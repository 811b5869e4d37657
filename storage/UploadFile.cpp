#include "storage/UploadFile.h"

#include "platform/Files.h"
#include "platform/FreeName.h"

std::string uploadFileName(std::time_t moment, int attempt) {
  std::tm utc{};
  gmtime_r(&moment, &utc);
  char date[40];
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S +0000", &utc);
  std::string name = std::string("SerializedScanToolResponses-") + date;
  if (attempt > 1) name += "-" + std::to_string(attempt);
  return name + ".json";
}

std::string uploadJsonText(const ScanToolResponseList& responses) {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const auto& response : responses) array.push_back(response->proxyForJson());
  return uploadJsonTextOfObjects(array);
}

std::string uploadJsonTextOfObjects(const nlohmann::ordered_json& replies) {
  // nlohmann writes doubles in their shortest form that reads back to the same value.
  return replies.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::optional<std::filesystem::path> writeUploadFile(const std::filesystem::path& carFolder, const std::string& json) {
  const std::time_t now = std::time(nullptr);
  return placeUnderFreeName(
      carFolder, [&](int attempt) { return uploadFileName(now, attempt); },
      [&](const std::filesystem::path& path) { return writeNewFileAtomically(path, json); });
}
