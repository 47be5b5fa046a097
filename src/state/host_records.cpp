#include "state/host_records.h"

namespace vorn {

std::uint16_t LimitsRecord::DownloadLimitFor(std::uint16_t baud_rate) const {
  // The named speeds in the order of their fields from offset 4 on.
  static constexpr std::uint16_t kSpeeds[] = {300,  1200, 2400,  4800,  7200,
                                              9600, 12000, 14400, 16800, 19200};
  if (baud_rate == 0) return U16(26);
  for (std::size_t i = 0; i < std::size(kSpeeds); ++i) {
    if (kSpeeds[i] == baud_rate) return U16(4 + 2 * i);
  }
  return U16(24);
}

}  // namespace vorn
