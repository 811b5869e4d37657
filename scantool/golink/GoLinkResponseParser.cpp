#include "scantool/golink/GoLinkResponseParser.h"

#include "platform/Log.h"
#include "scantool/ServiceReplyDecoding.h"
#include "scantool/golink/GoLinkFrames.h"

std::optional<ScanToolResponseList> GoLinkResponseParser::parseResponse(std::int32_t protocol) {
  if (_length <= kGoLinkHeaderLength) {
    LOG_ERROR("Incomplete frame, size = %d", static_cast<int>(_length));
    return std::nullopt;
  }
  ScanToolResponseList records;
  std::size_t offset = 0;
  while (offset < _length) {
    const std::uint8_t* frame = _bytes + offset;
    std::size_t remaining = _length - offset;
    std::size_t expected = remaining >= kGoLinkHeaderLength ? kGoLinkHeaderLength + frame[2] : kGoLinkHeaderLength;
    LOG_DEBUG("bytesRemaining = %d ** dataFrameAddr = %p", static_cast<int>(remaining), static_cast<const void*>(frame));
    if (remaining < expected) {
      LOG_ERROR("Dropping incomplete frame. Expecting %d, bytesRemaining %d", static_cast<int>(expected),
                static_cast<int>(remaining));
      break;
    }
    const std::uint8_t* message = frame + kGoLinkHeaderLength;
    std::size_t length = frame[2];
    Bytes raw(message, message + length);
    LOG_DEBUG("Parsing response %s", hexString(raw).c_str());
    offset += expected;
    if (frame[0] != kGoLinkFrameData) {
      LOG_ERROR("Skipping frame of type %d among data frames", frame[0]);
      continue;
    }
    auto record = std::make_shared<ScanToolResponse>();
    record->setScanToolName(std::string("GoLink"));
    record->setProtocol(protocol);
    record->setRawData(raw);
    if (!decodeServiceReply(message, length, *record)) {
      LOG_ERROR("Dropping data frame too short for its service (length %d)", static_cast<int>(length));
      continue;
    }
    records.push_back(record);
  }
  return records;
}
