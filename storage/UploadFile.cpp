#include "storage/UploadFile.h"

#include <cmath>
#include <limits>

#include "platform/Base64.h"
#include "platform/Files.h"
#include "platform/FreeName.h"

namespace {
// Strings stay strings, whole numbers whole and non-negative; reals may be written
// as any number.
bool sameKind(const nlohmann::ordered_json& written, const nlohmann::ordered_json& model) {
  if (model.is_string()) return written.is_string();
  if (model.is_number_unsigned()) return written.is_number_unsigned();
  if (model.is_number()) return written.is_number();
  return false;
}

// The member as a real number within [low, high]; none otherwise.
std::optional<double> realWithin(const nlohmann::ordered_json& object, const char* name, double low, double high) {
  auto member = object.find(name);
  if (member == object.end() || !member->is_number()) return std::nullopt;
  double value = member->get<double>();
  if (!std::isfinite(value) || value < low || value > high) return std::nullopt;
  return value;
}

std::optional<std::uint32_t> unsigned32(const nlohmann::ordered_json& object, const char* name) {
  auto member = object.find(name);
  if (member == object.end() || !member->is_number_unsigned()) return std::nullopt;
  auto value = member->get<std::uint64_t>();
  if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

constexpr double kLastSecondOfYear9999 = 253402300799.0;

// Measured before it is read: a file of gigabytes is never taken into memory.
bool isLongerThanAnyUploadFile(const std::filesystem::path& file, std::string& refusal) {
  std::error_code error;
  auto size = std::filesystem::file_size(file, error);
  if (error || size <= kUploadFileBounds.maxBytes) return false;
  refusal = "longer than " + std::to_string(kUploadFileBounds.maxBytes) + " bytes";
  return true;
}
}  // namespace

bool isUploadReplyObject(const nlohmann::ordered_json& value) {
  // The writer's own object for an empty reply gives the members and their kinds.
  static const nlohmann::ordered_json model = ScanToolResponse().proxyForJson();
  if (!value.is_object() || value.size() != model.size()) return false;
  for (const auto& [name, kind] : model.items()) {
    auto member = value.find(name);
    if (member == value.end() || !sameKind(*member, kind)) return false;
  }
  return true;
}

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

std::optional<nlohmann::ordered_json> uploadFileReplies(std::string_view text, std::string& refusal) {
  auto value = parseBoundedOrderedJson(text, kUploadFileBounds, refusal);
  if (!value) return std::nullopt;
  if (!value->is_array()) {
    refusal = "not a list";
    return std::nullopt;
  }
  for (const auto& element : *value) {
    if (!isUploadReplyObject(element)) {
      refusal = "holds something other than replies";
      return std::nullopt;
    }
  }
  return value;
}

std::optional<nlohmann::ordered_json> readUploadFileReplies(const std::filesystem::path& file, std::string& refusal) {
  if (isLongerThanAnyUploadFile(file, refusal)) return std::nullopt;
  auto text = readTextFile(file);
  if (!text) {
    refusal = "cannot be read";
    return std::nullopt;
  }
  return uploadFileReplies(*text, refusal);
}

UploadFileForSending readUploadFileForSending(const std::filesystem::path& file) {
  using Verdict = UploadFileForSending::Verdict;
  std::string refusal;
  if (isLongerThanAnyUploadFile(file, refusal)) return {Verdict::NotReplies, {}};
  auto bytes = readFile(file);
  if (!bytes) return {Verdict::Unreadable, {}};
  std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  if (!uploadFileReplies(text, refusal)) return {Verdict::NotReplies, {}};
  return {Verdict::Replies, std::move(*bytes)};
}

std::optional<UploadedReply> uploadedReplyOfObject(const nlohmann::ordered_json& object) {
  if (!object.is_object()) return std::nullopt;
  auto service = unsigned32(object, "service"), pid = unsigned32(object, "pid");
  auto timestamp = realWithin(object, "timestamp", 0, kLastSecondOfYear9999);
  auto data = object.find("data");
  if (!service || !pid || !timestamp || data == object.end() || !data->is_string()) return std::nullopt;
  UploadedReply reply;
  reply.service = *service;
  reply.pid = *pid;
  reply.data = dataFromBase64String(data->get<std::string>());
  reply.timestamp = *timestamp;
  reply.latitude = realWithin(object, "latitude", -90, 90).value_or(-1.0);
  reply.longitude = realWithin(object, "longitude", -180, 180).value_or(-1.0);
  return reply;
}
