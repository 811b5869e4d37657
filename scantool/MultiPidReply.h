// One control unit's answer to a request for several service 01 PIDs ("01 0C 0D 05"):
// "41 0C 1A F8 0D 20 05 7B", the PIDs in any order, each followed by its data bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Bytes.h"
#include "scantool/ScanToolResponse.h"

struct PidAnswer {
  std::uint8_t pid = 0;
  Bytes data;
  bool operator==(const PidAnswer&) const = default;
};

struct MultiPidSplit {
  std::vector<PidAnswer> answers;  // in the order the message holds them
  std::string problem;             // why the message could not be split whole; empty when it could
};

// Splits message (from its service byte on) by the PIDs' data lengths. A PID not asked for,
// one given twice, one of unknown length or data cut short ends the split with a problem;
// the answers before it are kept.
MultiPidSplit splitMultiPidMessage(const Bytes& message, const std::vector<std::uint8_t>& asked);

// The records of a split reply as one list per PID, in the order the PIDs first come, each
// unit's record in its list as received: what a single-PID request for each would deliver.
std::vector<ScanToolResponseList> recordsPerPid(const ScanToolResponseList& records);
