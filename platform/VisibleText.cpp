#include "platform/VisibleText.h"

#include <cstdint>
#include <cstdio>

namespace {

// The length of the valid UTF-8 sequence that starts at text[at] and its code point; 0 when invalid.
std::size_t utf8SequenceAt(const std::string& text, std::size_t at, std::uint32_t& codePoint) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(at);
  std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || at + length > text.size()) return 0;
  codePoint = length == 1 ? lead : lead & (0x7Fu >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    codePoint = (codePoint << 6) | (byte(at + i) & 0x3Fu);
  }
  static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (codePoint < kSmallest[length] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return 0;
  return length;
}

bool needsEscape(std::uint32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) ||
         c == 0x2028 || c == 0x2029;
}

std::string escapeFor(std::uint32_t c) {
  switch (c) {
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    default: break;
  }
  char text[12];
  if (c < 0x80) std::snprintf(text, sizeof text, "\\x%02X", static_cast<unsigned>(c));
  else std::snprintf(text, sizeof text, "\\u%04X", static_cast<unsigned>(c));
  return text;
}

}  // namespace

std::string visibleText(const std::string& text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    std::uint32_t codePoint = 0;
    std::size_t length = utf8SequenceAt(text, at, codePoint);
    if (length == 0) {
      char stray[8];
      std::snprintf(stray, sizeof stray, "\\x%02X", static_cast<unsigned char>(text[at]));
      shown += stray;
      ++at;
      continue;
    }
    if (needsEscape(codePoint)) shown += escapeFor(codePoint);
    else shown.append(text, at, length);
    at += length;
  }
  return shown;
}

bool isValidUtf8(const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    std::uint32_t codePoint = 0;
    std::size_t length = utf8SequenceAt(text, at, codePoint);
    if (length == 0) return false;
    at += length;
  }
  return true;
}
