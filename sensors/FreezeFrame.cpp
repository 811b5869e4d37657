#include "sensors/FreezeFrame.h"

#include "scantool/ScanToolServices.h"
#include "sensors/SupportBitmap.h"
#include "sensors/TroubleCodeReply.h"

namespace {
constexpr std::uint8_t kFreezeFrameReplyService = 0x42;
}  // namespace

std::optional<FreezeFrameAnswer> freezeFrameAnswer(const Bytes& message) {
  if (message.size() < 3 || message[0] != kFreezeFrameReplyService) return std::nullopt;
  return FreezeFrameAnswer{message[1], message[2], Bytes(message.begin() + 3, message.end())};
}

std::optional<std::string> freezeFrameTroubleCode(const Bytes& data) {
  if (data.size() < 2) return std::nullopt;
  // The two bytes are a code as a K-line code list holds it; 00 00 is none.
  TroubleCodeReading reading = readTroubleCodeMessage({0x43, data[0], data[1]}, false);
  if (reading.codes.empty()) return std::nullopt;
  return reading.codes.front();
}

ScanToolResponsePtr liveDataRecordOf(const FreezeFrameAnswer& answer) {
  auto record = std::make_shared<ScanToolResponse>();
  record->setMode(0x41);
  record->setPid(answer.pid);
  record->setData(answer.data);
  Bytes raw{0x41, answer.pid};
  raw.insert(raw.end(), answer.data.begin(), answer.data.end());
  record->setRawData(raw);
  return record;
}

std::optional<std::uint8_t> addFreezeFramePids(const Bytes& bitmap, std::uint8_t group, std::vector<std::uint8_t>& pids) {
  SupportBitmap listed = listedInBitmap(bitmap, group);
  for (std::uint8_t pid : listed.listed) {
    if (pid != kFreezeFrameTroubleCodePid && pid <= kScanToolHighestSensorPID) pids.push_back(pid);
  }
  if (!listed.moreGroups || group + 0x20 > kScanToolHighestSensorPID) return std::nullopt;
  return static_cast<std::uint8_t>(group + 0x20);
}
