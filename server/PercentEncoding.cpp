/*
 * Encodes text byte by byte, so a multi-byte UTF-8 character gives one "%XX" per byte: "é" (C3 A9)
 * becomes "%C3%A9".
 */
#include "server/PercentEncoding.h"

namespace {
bool isUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}
}  // namespace

std::string percentEncoded(const std::string& text) {
  static const char digits[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(text.size());
  for (char raw : text) {
    // Without the cast, a byte such as C3 would be negative where char is signed and give a wrong
    // index into digits.
    auto c = static_cast<unsigned char>(raw);
    if (isUnreserved(c)) {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += digits[c >> 4];
      encoded += digits[c & 0x0F];
    }
  }
  return encoded;
}
