// The part of a reply that every adapter family shares: one control unit's OBD-II
// message (service byte with the reply bit, then PID and data) into a record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "scantool/ScanToolResponse.h"

// Sets mode, and for service 1 the PID and the data after it, for services 2, 3, 6, 7,
// 9 and 0A the data after the service byte; other services carry no data. False, and the
// record untouched, when the message is too short for its service.
bool decodeServiceReply(const std::uint8_t* message, std::size_t length, ScanToolResponse& record);
