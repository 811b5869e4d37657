#include "storage/UploadFile.h"

#include "platform/Files.h"
#include "platform/FreeName.h"

namespace {
// Strings stay strings, whole numbers whole and non-negative; reals may be written
// as any number.
bool sameKind(const nlohmann::json& written, const nlohmann::ordered_json& model) {
  if (model.is_string()) return written.is_string();
  if (model.is_number_unsigned()) return written.is_number_unsigned();
  if (model.is_number()) return written.is_number();
  return false;
}

bool isReplyObject(const nlohmann::json& value, const nlohmann::ordered_json& model) {
  if (!value.is_object() || value.size() != model.size()) return false;
  for (const auto& [name, kind] : model.items()) {
    auto member = value.find(name);
    if (member == value.end() || !sameKind(*member, kind)) return false;
  }
  return true;
}
}  // namespace

std::string uploadFileName(std::time_t moment, int attempt) {
  std::tm utc{};
  gmtime_r(&moment, &utc);
  char date[40];
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S +0000", &utc);
  std::string name = std::string("SerializedScanToolResponses-") + date;
  if (attempt > 1) name += "-" + std::to_string(attempt);
  return name + ".json";
}

nlohmann::ordered_json uploadObjects(const ScanToolResponseList& responses) {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const auto& response : responses) array.push_back(response->proxyForJson());
  return array;
}

std::string uploadJsonText(const ScanToolResponseList& responses) {
  return uploadJsonTextOfObjects(uploadObjects(responses));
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

bool isUploadJsonText(const Bytes& text) {
  auto value = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (!value.is_array()) return false;
  // The writer's own object for an empty reply gives the members and their kinds.
  static const nlohmann::ordered_json model = ScanToolResponse().proxyForJson();
  for (const auto& element : value) {
    if (!isReplyObject(element, model)) return false;
  }
  return true;
}
