#include "scantool/SupportedPidBitmap.h"

#include "scantool/ScanToolServices.h"

std::optional<SupportedPidBitmap> decodeSupportedPidBitmap(const Bytes& data, unsigned pidGroup) {
  if (data.size() != 4) return std::nullopt;
  SupportedPidBitmap bitmap;
  for (unsigned index = 0; index < 32; ++index) {
    unsigned pid = pidGroup + 1 + index;
    bool set = (data[index / 8] >> (7 - index % 8)) & 1;
    // Multiples of 0x20 only announce the next group.
    if (set && pid % 0x20 != 0 && pid <= kScanToolHighestSensorPID) bitmap.pids.push_back(static_cast<int>(pid));
  }
  bitmap.nextGroup = data[3] & 1;
  return bitmap;
}
