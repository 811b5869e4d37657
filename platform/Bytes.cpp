#include "platform/Bytes.h"

std::string hexString(const Bytes& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (std::uint8_t byte : bytes) {
    text += digits[byte >> 4];
    text += digits[byte & 0x0F];
  }
  return text;
}

const char* describe(const OptionalText& text) { return text ? text->c_str() : "(null)"; }
