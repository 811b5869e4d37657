#include "platform/LeadingInteger.h"

#include <cctype>

namespace {
// Far above any year or port, far below the overflow of long long.
constexpr long long kSaturation = 1'000'000'000'000'000LL;
}  // namespace

long long leadingInteger(const std::string& text) {
  std::size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  long long value = 0;
  for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
    if (value < kSaturation) value = value * 10 + (text[at] - '0');
  }
  return negative ? -value : value;
}
