#include "scantool/elm327/ELM327ReplyShapes.h"

#include <cctype>

#include "platform/HexDigit.h"
#include "scantool/ScanTool.h"

namespace elm327shapes {
namespace {

bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\r')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

bool equalsIgnoringCase(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(text[i])) != word[i]) return false;
  }
  return true;
}

bool beginsWithIgnoringCase(std::string_view text, std::string_view word) {
  return text.size() >= word.size() && equalsIgnoringCase(text.substr(0, word.size()), word);
}

// What an adapter prints instead of an answer, or while it looks for the bus.
bool isStatusText(std::string_view text) {
  for (std::string_view status : {"?", "OK", "NO DATA", "SEARCHING", "STOPPED", "BUS ", "CAN ERROR", "UNABLE",
                                  "ERROR", "BUFFER FULL", "DATA ERROR", "FB ERROR", "LV RESET", "ACT ALERT"}) {
    if (beginsWithIgnoringCase(text, status)) return true;
  }
  return false;
}

}  // namespace

bool isOk(std::string_view text) { return equalsIgnoringCase(trimmed(text), "OK"); }

bool isIdentification(std::string_view text) {
  text = trimmed(text);
  return !text.empty() && !isDigit(text.front()) && !isStatusText(text) && !protocolNumber(text);
}

std::optional<int> protocolNumber(std::string_view text) {
  text = trimmed(text);
  if (text.size() == 2 && (text[0] == 'A' || text[0] == 'a')) text.remove_prefix(1);  // chosen automatically
  if (text.size() != 1 || hexDigitValue(text[0]) < 0) return std::nullopt;
  return hexDigitValue(text[0]);
}

bool isBitmapReply(const ScanToolResponseList& records, unsigned pidGroup) {
  if (records.empty()) return false;
  for (const auto& record : records) {
    if (record->mode() != kScanToolModeRequestCurrentPowertrainDiagnosticData || record->pid() != pidGroup ||
        !record->data() || record->data()->size() != 4) {
      return false;
    }
  }
  return true;
}

bool isVoltage(std::string_view text) {
  text = trimmed(text);
  if (text.size() < 2 || (text.back() != 'V' && text.back() != 'v')) return false;
  text.remove_suffix(1);
  bool digits = false;
  for (char c : text) {
    if (isDigit(c)) digits = true;
    else if (c != '.') return false;
  }
  return digits;
}

}  // namespace elm327shapes
