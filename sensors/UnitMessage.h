// One control unit's whole OBD-II message, from its service byte on ("49 02 01 31 ..."),
// with the unit that sent it where the reply names it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Bytes.h"
#include "scantool/ScanToolResponse.h"

struct UnitMessage {
  std::uint32_t sender = 0;  // 0x7E8, 0x18DAF110, 0x10 ...; 0 when the reply does not say
  Bytes message;
  bool operator==(const UnitMessage&) const = default;
};

// The messages that a driver's records hold, in order (each record is one unit's message).
std::vector<UnitMessage> unitMessagesOf(const ScanToolResponseList& records);
