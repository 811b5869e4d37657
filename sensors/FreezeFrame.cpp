#include "sensors/FreezeFrame.h"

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
