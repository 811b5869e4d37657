#include "tools/drivanta-cli/TerminalText.h"

#include <algorithm>

namespace cli {
namespace {
bool continuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
}  // namespace

std::size_t displayWidth(const std::string& text) {
  std::size_t width = 0;
  for (char c : text)
    if (!continuationByte(c)) ++width;
  return width;
}

std::string fitted(const std::string& text, std::size_t width) {
  if (displayWidth(text) <= width) return text;
  if (width == 0) return {};
  std::string cut;
  std::size_t columns = 0;
  for (char c : text) {
    if (!continuationByte(c) && ++columns == width) break;
    cut += c;
  }
  return cut + "\xE2\x80\xA6";  // "…"
}

std::string padded(const std::string& text, std::size_t width, bool alignRight) {
  std::string fit = fitted(text, width);
  std::string fill(width - displayWidth(fit), ' ');
  return alignRight ? fill + fit : fit + fill;
}

std::vector<std::string> wrapped(const std::string& text, std::size_t width) {
  std::vector<std::string> pieces{std::string()};
  std::size_t columns = 0;
  for (char c : text) {
    if (!continuationByte(c) && columns == std::max<std::size_t>(width, 1)) {
      pieces.emplace_back();
      columns = 0;
    }
    if (!continuationByte(c)) ++columns;
    pieces.back() += c;
  }
  return pieces;
}

}  // namespace cli
