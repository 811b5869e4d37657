#include <cstdio>
#include <exception>

#include "platform/Log.h"
#include "sensors/Sensor.h"

namespace {

// X bits 7-6 pick the system letter; X bits 5-0 and Y are the four digits, in hexadecimal.
std::string troubleCodeText(std::uint8_t x, std::uint8_t y) {
  static constexpr char kSystemLetters[] = "PCBU";
  char text[8];
  std::snprintf(text, sizeof text, "%c%02X%02X", kSystemLetters[x >> 6], x & 0x3Fu, static_cast<unsigned>(y));
  return text;
}

}  // namespace

std::optional<TroubleCodeList> Sensor::troubleCodesForResponse(const ScanToolResponse& response) {
  const OptionalBytes& data = response.data();
  std::size_t length = data ? data->size() : 0;
  LOG_DEBUG("dataLength = %d", static_cast<int>(length));
  if (length < 2) {
    auto address = data ? reinterpret_cast<std::uintptr_t>(data->data()) : 0;
    LOG_ERROR("data (0x%08X) is NULL or dataLength is not a multiple of 2 (%d)", static_cast<unsigned>(address),
              static_cast<int>(length));
    return std::nullopt;
  }

  TroubleCodeList codes;
  try {
    codes.reserve(length / 2);
    // A trailing odd byte is no code.
    for (std::size_t at = 0; at + 1 < length; at += 2) codes.push_back(troubleCodeText((*data)[at], (*data)[at + 1]));
  } catch (const std::exception& e) {
    LOG_EXCEPTION(e);
  }
  return codes;
}
