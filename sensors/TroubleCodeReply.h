// One control unit's reply to service 03, 07 or 0A, read by its layout. On CAN the codes
// follow a count byte ("43 02 01 33 03 00", a multi-frame reply padded after them); on
// K-line and J1850 the codes follow the service byte, three to a message and padded with
// 00 00 ("43 01 33 00 00 00 00").
// Padding is never a code.
#pragma once

#include <string>
#include <vector>

#include "platform/Bytes.h"
#include "scantool/ScanToolResponse.h"

struct TroubleCodeReading {
  std::vector<std::string> codes;  // in the reply's order, padding left out
  std::string problem;             // why the reply cannot be read whole; empty when it can
};

// message: the reply from its service byte on ("43 ...").
TroubleCodeReading readTroubleCodeMessage(const Bytes& message, bool can);
// Without knowing the bus: an odd number of bytes after the service byte means a count
// byte leads them, as on CAN.
bool looksLikeCanTroubleCodeMessage(const Bytes& message);
// The record's message from its service byte on: its raw bytes when they start there,
// else the service byte and the data (a driver may keep bus headers in the raw bytes).
Bytes serviceMessageOf(const ScanToolResponse& record);
