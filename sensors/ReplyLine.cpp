#include "sensors/ReplyLine.h"

#include <stdexcept>
#include <string>

#include "platform/HexDigit.h"
#include "scantool/ScanToolServices.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Words are separated by blanks; each word is one or more whole bytes of two digits.
Bytes replyBytes(std::string_view line) {
  Bytes bytes;
  std::size_t at = 0;
  while (at < line.size()) {
    if (isBlank(line[at])) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < line.size() && !isBlank(line[end])) ++end;
    std::string_view word = line.substr(at, end - at);
    for (char c : word) {
      if (hexDigitValue(c) < 0) throw std::invalid_argument("\"" + std::string(word) + "\" is not hexadecimal");
    }
    if (word.size() % 2 != 0) {
      throw std::invalid_argument("\"" + std::string(word) + "\" is not a whole number of bytes (two digits each)");
    }
    for (std::size_t i = 0; i < word.size(); i += 2) {
      bytes.push_back(static_cast<std::uint8_t>(hexDigitValue(word[i]) * 16 + hexDigitValue(word[i + 1])));
    }
    at = end;
  }
  return bytes;
}

}  // namespace

ScanToolResponsePtr scanToolResponseFromReplyLine(std::string_view line) {
  Bytes bytes = replyBytes(line);
  if (bytes.empty()) throw std::invalid_argument("the reply line is empty");
  auto response = std::make_shared<ScanToolResponse>();
  response->setRawData(bytes);
  response->setMode(bytes[0]);
  std::size_t dataStart = 1;
  if (response->mode() == kScanToolModeRequestCurrentPowertrainDiagnosticData) {
    if (bytes.size() < 2) throw std::invalid_argument("a service 01 reply needs a PID byte after 41");
    response->setPid(bytes[1]);
    dataStart = 2;
  }
  if (bytes.size() > 2) response->setData(Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(dataStart), bytes.end()));
  return response;
}
