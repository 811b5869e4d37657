// The four-byte "supported" bitmaps that services 01, 02, 06 and 09 answer for a group
// (00, 20, 40 ...): bit 7 of the first byte stands for group + 1, bit 0 of the last for
// group + 0x20, which says whether the next group is listed too.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Bytes.h"

struct SupportBitmap {
  std::vector<std::uint8_t> listed;  // ascending, the next group's number left out
  bool moreGroups = false;
};

SupportBitmap listedInBitmap(const Bytes& bitmap, std::uint8_t group);
