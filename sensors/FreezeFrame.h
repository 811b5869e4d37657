// Service 02 (freeze frame) answers: "42 <PID> <frame> <data>", the data laid out as the
// service 01 answer of the same PID. PID 02 holds the trouble code that stored the frame
// (00 00: no frame stored); PIDs 00, 20, 40 list the frame's PIDs as a bitmap.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Bytes.h"
#include "scantool/ScanToolResponse.h"

inline constexpr std::uint8_t kFreezeFrameTroubleCodePid = 0x02;

struct FreezeFrameAnswer {
  std::uint8_t pid = 0;
  std::uint8_t frame = 0;
  Bytes data;
};

// The answer the message holds, from its service byte on; none for another service or a
// message without PID and frame.
std::optional<FreezeFrameAnswer> freezeFrameAnswer(const Bytes& message);
// "P0301" from PID 02's data; none when no frame is stored (00 00) or the data is short.
std::optional<std::string> freezeFrameTroubleCode(const Bytes& data);
// The answer as a service 01 record of the same PID, for the live data's descriptor table.
ScanToolResponsePtr liveDataRecordOf(const FreezeFrameAnswer& answer);
// Adds the value PIDs that the bitmap of `group` (00, 20 ...) lists to `pids` (PID 02 and
// those beyond the live data's table left out); returns the next group to ask, if listed.
std::optional<std::uint8_t> addFreezeFramePids(const Bytes& bitmap, std::uint8_t group, std::vector<std::uint8_t>& pids);
