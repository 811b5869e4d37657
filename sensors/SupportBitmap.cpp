#include "sensors/SupportBitmap.h"

SupportBitmap listedInBitmap(const Bytes& bitmap, std::uint8_t group) {
  SupportBitmap result;
  for (std::size_t i = 0; i < bitmap.size() && i < 4; ++i) {
    for (unsigned bit = 0; bit < 8; ++bit) {
      if (!(bitmap[i] & (0x80u >> bit))) continue;
      unsigned number = group + static_cast<unsigned>(i) * 8 + bit + 1;
      if (number % 0x20 == 0) result.moreGroups = true;
      else result.listed.push_back(static_cast<std::uint8_t>(number));
    }
  }
  return result;
}
