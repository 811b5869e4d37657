// The Kestrix adapter's wire format (see docs/KESTRIX-FRAMES.md).
//
// Requests: a one-byte command code; an OBD-II request (code 2) is followed by the
// service, the PID and the payload bytes, if any.
// Replies: code of the command answered, status (ACK or NAK), payload length, payload.
#pragma once

#include <cstddef>
#include <cstdint>

enum KestrixCommandCode : std::uint8_t {
  kKestrixPing = 1,
  kKestrixOBDRequest = 2,
  kKestrixReadSerialNumber = 3,
  kKestrixReadVersionNumber = 4,
  kKestrixReadProtocol = 5,
  kKestrixReadChipID = 6,
  kKestrixSetAutoSearchMode = 7,
  kKestrixSetSerialNumber = 9,
  kKestrixTestForMultipleECUs = 10,
  kKestrixStartProtocolSearch = 11,
  kKestrixGetBatteryVoltage = 12,
};

inline constexpr std::uint8_t kKestrixAck = 0x06;
inline constexpr std::uint8_t kKestrixNak = 0x15;
inline constexpr std::size_t kKestrixReplyHeaderLength = 3;  // code, status, length

// The adapter numbers the bus protocols 1 to 10; number n is bus protocol code 1 << (n - 1)
// (1 ISO 9141-2 0808 ... 10 CAN 29-bit 500 kbit/s); 0 means none found.
inline constexpr int kKestrixProtocolCount = 10;
inline constexpr int kestrixProtocolCode(int number) {
  return number >= 1 && number <= kKestrixProtocolCount ? 1 << (number - 1) : 0;
}

// Non-CAN bus messages carry a 3-byte header and end with a checksum byte.
inline constexpr std::size_t kKestrixNonCANHeaderLength = 3;
