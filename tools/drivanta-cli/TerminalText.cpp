#include "tools/drivanta-cli/TerminalText.h"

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

}  // namespace cli
