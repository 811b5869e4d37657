#include <algorithm>
#include <cstdio>
#include <exception>

#include "platform/Log.h"
#include "sensors/Sensor.h"
#include "sensors/TroubleCodeReply.h"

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

namespace {

void addTroubleCodes(const Bytes& message, std::size_t from, std::size_t to, TroubleCodeReading& reading) {
  for (std::size_t at = from; at + 1 < to; at += 2) {
    if (message[at] == 0 && message[at + 1] == 0) continue;  // padding
    reading.codes.push_back(troubleCodeText(message[at], message[at + 1]));
  }
}

}  // namespace

TroubleCodeReading readTroubleCodeMessage(const Bytes& message, bool can) {
  LOG_DEBUG("code reply of %d bytes, %s layout", static_cast<int>(message.size()), can ? "CAN" : "K-line/J1850");
  TroubleCodeReading reading;
  if (message.size() < 2) {
    reading.problem = "the reply holds no codes field";
    return reading;
  }
  if (can) {
    std::size_t announced = message[1];
    std::size_t end = 2 + 2 * announced;
    addTroubleCodes(message, 2, std::min(end, message.size()), reading);
    if (message.size() < end) {
      reading.problem = "the reply was cut short: " + std::to_string(announced) + (announced == 1 ? " code" : " codes") +
                        " announced, " + std::to_string((message.size() - 2) / 2) + " there";
    }
    return reading;
  }
  addTroubleCodes(message, 1, message.size(), reading);
  if ((message.size() - 1) % 2 != 0) reading.problem = "the reply ends in half a code";
  return reading;
}

bool looksLikeCanTroubleCodeMessage(const Bytes& message) { return message.size() % 2 == 0; }

Bytes serviceMessageOf(const ScanToolResponse& record) {
  auto serviceByte = static_cast<std::uint8_t>(record.mode() ^ 0x40);
  const Bytes raw = record.rawData().value_or(Bytes{});
  if (!raw.empty() && raw[0] == serviceByte) return raw;
  Bytes message{serviceByte};
  if (record.data()) message.insert(message.end(), record.data()->begin(), record.data()->end());
  return message;
}
