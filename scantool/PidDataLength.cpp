#include "scantool/PidDataLength.h"

#include <array>

namespace {

// Row n: PID n's data length; 0 where it is not known. Ends at 0x65: beyond that the
// lengths vary with the unit's support bytes.
constexpr std::array<std::uint8_t, 0x66> kService01DataLengths = {
    4, 4, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1,  // 00-0F
    2, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 2,  // 10-1F
    4, 2, 2, 2, 4, 4, 4, 4, 4, 4, 4, 4, 1, 1, 1, 1,  // 20-2F
    1, 2, 2, 1, 4, 4, 4, 4, 4, 4, 4, 4, 2, 2, 2, 2,  // 30-3F
    4, 4, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 4,  // 40-4F
    4, 1, 1, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 2, 2, 1,  // 50-5F
    4, 1, 1, 2, 5, 2,                                // 60-65
};

}  // namespace

std::optional<std::size_t> service01DataLength(std::uint32_t pid) {
  if (pid >= kService01DataLengths.size() || kService01DataLengths[pid] == 0) return std::nullopt;
  return kService01DataLengths[pid];
}
