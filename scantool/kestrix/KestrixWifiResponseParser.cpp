#include "scantool/kestrix/KestrixWifiResponseParser.h"

#include "platform/Log.h"
#include "scantool/ScanTool.h"
#include "scantool/ServiceReplyDecoding.h"
#include "scantool/kestrix/KestrixWifiFrames.h"

namespace {

// The record of the service reply that follows a bus header of headerLength bytes.
ScanToolResponsePtr recordAfterHeader(const std::uint8_t* message, std::size_t length, std::size_t headerLength) {
  if (length <= headerLength) return nullptr;
  auto record = std::make_shared<ScanToolResponse>();
  if (!decodeServiceReply(message + headerLength, length - headerLength, *record)) return nullptr;
  return record;
}

}  // namespace

std::optional<ScanToolResponseList> KestrixWifiResponseParser::parseResponse(std::int32_t protocol) {
  if (_length < kKestrixReplyHeaderLength || _bytes[0] != kKestrixOBDRequest || _bytes[1] != kKestrixAck ||
      _bytes[2] <= 2) {
    return std::nullopt;  // a refusal (the car did not answer) or not an OBD-II reply
  }
  std::size_t length = _bytes[2];
  if (_length < kKestrixReplyHeaderLength + length) {
    LOG_ERROR("Reply frame cut short: %d of %d bytes", static_cast<int>(_length),
              static_cast<int>(kKestrixReplyHeaderLength + length));
    return std::nullopt;
  }
  const std::uint8_t* message = _bytes + kKestrixReplyHeaderLength;
  ScanToolResponsePtr record;
  switch (protocol) {
    case kScanToolProtocolISO9141Keywords0808:
    case kScanToolProtocolISO9141Keywords9494:
    case kScanToolProtocolKWP2000FastInit:
    case kScanToolProtocolKWP2000SlowInit:
    case kScanToolProtocolJ1850PWM:
    case kScanToolProtocolJ1850VPW: record = parseNonCANResponse(message, length); break;
    case kScanToolProtocolCAN11bit250KB:
    case kScanToolProtocolCAN11bit500KB: record = parseCAN11bitResponse(message, length); break;
    case kScanToolProtocolCAN29bit250KB:
    case kScanToolProtocolCAN29bit500KB: record = parseCAN29bitResponse(message, length); break;
    default: LOG_ERROR("No decoder for bus protocol %d", protocol); return std::nullopt;
  }
  if (!record) {
    LOG_ERROR("Malformed bus message %s", hexString(Bytes(message, message + length)).c_str());
    return std::nullopt;
  }
  record->setScanToolName(std::string("Kestrix"));
  record->setProtocol(protocol);
  record->setRawData(Bytes(message, message + length));
  return ScanToolResponseList{record};
}

// Priority, target, source, the service reply, and a checksum: the sum of all bytes before it.
ScanToolResponsePtr KestrixWifiResponseParser::parseNonCANResponse(const std::uint8_t* message, std::size_t length) {
  if (length < kKestrixNonCANHeaderLength + 2) return nullptr;
  std::uint8_t sum = 0;
  for (std::size_t i = 0; i + 1 < length; ++i) sum = static_cast<std::uint8_t>(sum + message[i]);
  if (sum != message[length - 1]) {
    LOG_ERROR("Checksum mismatch: %02X computed, %02X received", sum, message[length - 1]);
    return nullptr;
  }
  ScanToolResponsePtr record = recordAfterHeader(message, length - 1, kKestrixNonCANHeaderLength);
  if (!record) return nullptr;
  record->setPriority(message[0]);
  record->setTargetAddress(message[1]);
  record->setEcuAddress(message[2]);
  record->setCrc(message[length - 1]);
  return record;
}

// The sender's 11-bit identifier in two bytes (07 E8), then the service reply.
ScanToolResponsePtr KestrixWifiResponseParser::parseCAN11bitResponse(const std::uint8_t* message, std::size_t length) {
  ScanToolResponsePtr record = recordAfterHeader(message, length, 2);
  if (!record) return nullptr;
  record->setEcuAddress(static_cast<std::uint32_t>((message[0] & 0x07) << 8 | message[1]));
  return record;
}

// The 29-bit identifier in four bytes: priority, format, target, source (18 DA F1 10).
ScanToolResponsePtr KestrixWifiResponseParser::parseCAN29bitResponse(const std::uint8_t* message, std::size_t length) {
  ScanToolResponsePtr record = recordAfterHeader(message, length, 4);
  if (!record) return nullptr;
  record->setPriority(message[0] & 0x1F);
  record->setTargetAddress(message[2]);
  record->setEcuAddress(message[3]);
  return record;
}
