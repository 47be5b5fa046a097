// The lengths of the AVATAR commands: one table for the AVATAR layer, which
// gathers and performs them, and for the translation to a UTF-8 caller,
// which must pass them on whole.
#pragma once

#include <cstdint>

namespace vorn {

// The length of the command Ctrl-V `second`, its two first bytes counted;
// 0 for the repeat pattern (Ctrl-V Ctrl-Y), whose third byte gives its
// length; -1 when Ctrl-V and `second` make no command.
constexpr int AvatarCommandLength(std::uint8_t second) {
  switch (second) {
    case 0x01: return 3;
    case 0x02: case 0x03: case 0x04: case 0x05: case 0x06: case 0x07: case 0x09: case 0x0E:
      return 2;
    case 0x08: return 4;
    case 0x0A: case 0x0B: return 7;
    case 0x0C: return 5;
    case 0x0D: return 6;
    case 0x19: return 0;
    default: return -1;
  }
}

}  // namespace vorn
