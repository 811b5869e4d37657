// The trouble codes a car reported for one request, over every control unit that
// answered: each unit's reply (and a K-line unit's several lines) adds its codes.
#pragma once

#include <cstdint>

#include "scantool/ScanToolResponse.h"
#include "sensors/Sensor.h"

// The codes of the replies of `service` (3 stored, 7 pending, 0x0A permanent), each once,
// in the order received; the "P0000" that pads a line after its last code is none.
TroubleCodeList troubleCodesOfReplies(const ScanToolResponseList& replies, std::uint32_t service);
