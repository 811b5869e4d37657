#include "scantool/elm327/ELM327ResponseParser.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>

#include "platform/HexDigit.h"
#include "platform/Log.h"
#include "scantool/ScanTool.h"

namespace {

constexpr const char kSearching[] = "SEARCHING...";

bool beginsWithSearching(const char* text, std::size_t length) {
  return length >= 12 && ::strncasecmp(text, kSearching, 12) == 0;
}

// "410C1AF8" with spaces off (AT S0): hex digits only, an even number of them.
bool isCompactHexPairs(const char* text, std::size_t length) {
  if (length == 0 || length % 2 != 0) return false;
  return std::all_of(text, text + length, [](char c) { return hexDigitValue(c) >= 0; });
}

// "41 0C 1A F8": blank-separated pairs of hex digits and nothing else, or the same pairs
// without blanks ("410C1AF8"); never a mix of the two. A reply cut short or run into other
// text is not data, however it begins.
bool isWholeHexPairs(const char* text, std::size_t length) {
  if (std::memchr(text, ' ', length) == nullptr) return isCompactHexPairs(text, length);
  std::size_t at = 0;
  bool any = false;
  while (at < length) {
    if (text[at] == ' ') {
      ++at;
      continue;
    }
    if (at + 1 >= length || hexDigitValue(text[at]) < 0 || hexDigitValue(text[at + 1]) < 0) return false;
    if (at + 2 < length && text[at + 2] != ' ') return false;
    at += 2;
    any = true;
  }
  return any;
}

// "014": the byte count that opens a multi-frame CAN reply.
bool isByteCountLine(const char* line, std::size_t length) {
  return length == 3 && hexDigitValue(line[0]) >= 0 && hexDigitValue(line[1]) >= 0 && hexDigitValue(line[2]) >= 0;
}

// "0: 49 02 ..": one numbered frame of a multi-frame reply; gives where its bytes start.
std::size_t frameDataStart(const char* line, std::size_t length) {
  if (length >= 2 && hexDigitValue(line[0]) >= 0 && line[1] == ':') return 2;
  return 0;
}

}  // namespace

std::string ELM327ResponseParser::stringForResponse() const {
  const char* text = reinterpret_cast<const char*>(_bytes);
  return std::string(text, ::strnlen(text, _length));
}

// Two digits per byte, blanks between pairs or none: both layouts read alike.
void ELM327ResponseParser::appendHexBytes(const char* text, std::size_t length) {
  std::size_t at = 0;
  while (at < length && _decodeBufLength < sizeof _decodeBuf) {
    while (at < length && text[at] == ' ') ++at;
    if (at + 1 >= length || hexDigitValue(text[at]) < 0 || hexDigitValue(text[at + 1]) < 0) break;
    auto value = static_cast<unsigned>(hexDigitValue(text[at]) * 16 + hexDigitValue(text[at + 1]));
    at += 2;
    _decodeBuf[_decodeBufLength++] = static_cast<std::uint8_t>(value);
    LOG_DEBUG("_decodeBuf[%d]: %02x", static_cast<int>(_decodeBufLength), _decodeBuf[_decodeBufLength - 1]);
  }
}

std::optional<ScanToolResponseList> ELM327ResponseParser::parseResponse(std::int32_t protocol) {
  _refusedLine.clear();
  if (_bytes == nullptr) return std::nullopt;
  if (_length > 0 && _bytes[_length - 1] == ' ') _bytes[--_length] = 0;
  const char* text = reinterpret_cast<const char*>(_bytes);
  std::size_t textLength = ::strnlen(text, _length);
  if (textLength == 0 || !(std::isdigit(static_cast<unsigned char>(text[0])) || beginsWithSearching(text, textLength))) {
    LOG_ERROR("Error in parse string or non-data response: %s", stringForResponse().c_str());
    return std::nullopt;
  }

  std::optional<ScanToolResponseList> list;
  std::size_t multiFrameBytes = 0;  // bytes still expected by an open multi-frame reply
  auto finishRecord = [&] {
    if (!list) list.emplace();
    list->push_back(decodeBuffer(protocol));
  };

  std::size_t start = 0;
  while (start < textLength) {
    std::size_t end = start;
    while (end < textLength && text[end] != '\r') ++end;
    const char* line = text + start;
    std::size_t length = end - start;
    start = end + 1;
    if (length > 0 && line[length - 1] == ' ') --length;
    if (length == 0) continue;
    if (beginsWithSearching(line, length)) return list;

    std::size_t frameStart = multiFrameBytes > 0 ? frameDataStart(line, length) : 0;
    bool byteCount = frameStart == 0 && isByteCountLine(line, length);
    if (!byteCount && !isWholeHexPairs(line + frameStart, length - frameStart)) {
      LOG_ERROR("Reply line refused, not whole hex byte pairs: %s", std::string(line, length).c_str());
      _refusedLine.assign(line, std::min<std::size_t>(length, 64));
      continue;
    }
    if (frameStart > 0) {  // the next frame of an open multi-frame reply
      appendHexBytes(line + frameStart, length - frameStart);
      if (_decodeBufLength >= multiFrameBytes) {
        _decodeBufLength = multiFrameBytes;
        multiFrameBytes = 0;
        finishRecord();
      }
      continue;
    }
    if (multiFrameBytes > 0) {  // frames ended early: keep what arrived
      multiFrameBytes = 0;
      finishRecord();
    }
    std::memset(_decodeBuf, 0, sizeof _decodeBuf);
    _decodeBufLength = 0;
    if (byteCount) {
      multiFrameBytes = static_cast<std::size_t>(hexDigitValue(line[0]) * 256 + hexDigitValue(line[1]) * 16 + hexDigitValue(line[2]));
      if (multiFrameBytes > sizeof _decodeBuf) multiFrameBytes = sizeof _decodeBuf;
      continue;
    }
    appendHexBytes(line, length);
    finishRecord();
  }
  if (multiFrameBytes > 0) finishRecord();
  return list;
}

ScanToolResponsePtr ELM327ResponseParser::decodeResponseDataOfLengthForProtocol(const std::uint8_t* bytes,
                                                                                std::size_t length,
                                                                                std::int32_t protocol) const {
  if (bytes == nullptr) return nullptr;
  auto response = std::make_shared<ScanToolResponse>();
  response->setScanToolName(std::string("ELM327"));
  response->setProtocol(protocol);
  response->setRawData(Bytes(bytes, bytes + length));
  if (length == 0) return response;
  response->setMode(bytes[0]);
  std::size_t dataStart = 1;
  if (response->mode() == kScanToolModeRequestCurrentPowertrainDiagnosticData ||
      response->mode() == kScanToolModeReadDataByLocalIdentifier) {
    if (length > 1) response->setPid(bytes[1]);
    dataStart = 2;
  } else if (response->mode() == kScanToolModeReadDataByIdentifier) {
    // A data identifier is two bytes: the record keeps both as its PID.
    if (length > 2) response->setPid(static_cast<std::uint32_t>(bytes[1]) << 8 | bytes[2]);
    dataStart = 3;
  }
  if (length <= 2 || length <= dataStart) return response;
  std::size_t dataEnd = length;
  bool codeList = response->mode() == 0x03 || response->mode() == 0x07 || response->mode() == 0x0A;
  if (codeList && ScanTool::isCANProtocol(protocol)) {
    // On CAN the code list starts with a count byte: keep only the counted pairs.
    std::size_t counted = dataStart + 1 + 2 * static_cast<std::size_t>(bytes[dataStart]);
    dataStart += 1;
    if (counted < dataEnd) dataEnd = counted;
  }
  response->setData(Bytes(bytes + dataStart, bytes + dataEnd));
  return response;
}
