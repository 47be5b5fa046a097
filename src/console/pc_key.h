// A key as the PC BIOS keyboard delivers it, and the BIOS shift flags.
#pragma once

#include <cstdint>

namespace vorn {

// An ordinary key has a non-zero ascii byte; an extended key has ascii 0 and
// its scan code.
struct PcKey {
  std::uint8_t ascii = 0;
  std::uint8_t scan = 0;
  // Shift flags at the moment the key was typed (bit 0 right Shift, bit 1 left
  // Shift, bit 2 Ctrl, bit 3 Alt), as the BIOS flag byte holds them.
  std::uint8_t shift_flags = 0;
};

// The bits of the BIOS shift flag byte.
inline constexpr std::uint8_t kShiftFlagRightShift = 0x01;
inline constexpr std::uint8_t kShiftFlagShift = 0x02;  // left Shift
inline constexpr std::uint8_t kShiftFlagCtrl = 0x04;
inline constexpr std::uint8_t kShiftFlagAlt = 0x08;
// Either Shift key.
inline constexpr std::uint8_t kShiftFlagsEitherShift = kShiftFlagRightShift | kShiftFlagShift;

}  // namespace vorn
