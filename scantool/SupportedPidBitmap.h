// A supported-PID reply (service 01, PID 0x00, 0x20, 0x40, ...): four bytes whose bits, most
// significant first, say which of the group's 32 PIDs the control unit answers.
#pragma once

#include <optional>
#include <vector>

#include "platform/Bytes.h"

struct SupportedPidBitmap {
  std::vector<int> pids;    // ascending; the group markers and PIDs above the table left out
  bool nextGroup = false;   // the last bit: the unit answers the next group's request
};

// The PIDs of group pidGroup (0x00, 0x20, ...) that the data mark; none unless the data are
// four bytes.
std::optional<SupportedPidBitmap> decodeSupportedPidBitmap(const Bytes& data, unsigned pidGroup);
