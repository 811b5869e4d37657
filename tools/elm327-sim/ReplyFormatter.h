// How an ELM327 prints one control unit's message: byte spacing, headers, CAN frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/simcar/CarProfile.h"

namespace elmsim {

struct FormatSettings {
  bool spaces = true;            // AT S1
  bool headers = false;          // AT H1
  bool autoFormat = true;        // AT CAF1
  bool forceMultiFrame = false;  // --multiframe
  std::uint8_t canPadding = 0x00;
};

// "41 0C 1A F8 " with spaces (a blank after every byte, as adapters do), "410C1AF8" without.
std::string hexText(const simcar::ByteList& bytes, bool spaces);

// The lines (without line ends) that show message, sent by sender on the given protocol.
// On CAN a message longer than one frame becomes a first frame and consecutive frames.
std::vector<std::string> formatMessage(int protocolNumber, std::uint32_t sender, const simcar::ByteList& message,
                                       const FormatSettings& settings);

}  // namespace elmsim
