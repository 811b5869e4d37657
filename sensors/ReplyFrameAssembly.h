// An adapter's reply lines made into whole messages, one per control unit.
//
// CAN (ISO 15765-4) with headers on: each line is one frame, the sender's identifier
// ("7E8" or "18 DA F1 10") and the protocol control byte first: a single frame (0L), or a
// first frame (1L LL) and its consecutive frames (2N) of a longer message; frames of
// several units may interleave. Bytes after the message's length are padding.
// CAN with headers off: a single frame prints as its message; a longer one as a byte
// count line ("014") and numbered lines ("0: 49 02 01 31 44 34", "1: ...").
// K-line and J1850: one line per message; with headers on, three header bytes (the
// sender third) lead it and a checksum ends it.
#pragma once

#include <string>
#include <vector>

#include "sensors/UnitMessage.h"

enum class ReplyBus { Can, Legacy };

struct FrameAssembly {
  std::vector<UnitMessage> messages;  // in the order they were completed
  std::string problem;                // why some of the reply could not be read; empty when all could
};

FrameAssembly assembleReplyLines(const std::vector<std::string>& lines, ReplyBus bus, bool headers);
