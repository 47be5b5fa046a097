// The lengths of the AVATAR commands: one table for the AVATAR layer, which
// gathers and performs them, and for the translation to a UTF-8 caller,
// which must pass them on whole.
#pragma once

#include <cstddef>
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

// What AvatarFrameLength answers when the bytes so far do not yet tell the
// command's length, and when they start no command.
inline constexpr int kAvatarLengthNotKnown = 0;
inline constexpr int kAvatarNoCommand = -1;

// The whole length of the AVATAR command whose first `n` bytes (n at least
// 1) are `bytes`: Ctrl-L alone, Ctrl-Y and a character and a count, Ctrl-V
// and a command of its table's length, a repeat pattern as long as its
// third byte and its four bytes of frame. kAvatarLengthNotKnown while more
// bytes are needed to tell; kAvatarNoCommand when the bytes start none.
constexpr int AvatarFrameLength(const std::uint8_t* bytes, std::size_t n) {
  switch (bytes[0]) {
    case 0x0C: return 1;
    case 0x19: return 3;
    case 0x16: break;
    default: return kAvatarNoCommand;
  }
  if (n < 2) return kAvatarLengthNotKnown;
  const int length = AvatarCommandLength(bytes[1]);
  if (length != 0) return length;
  if (n < 3) return kAvatarLengthNotKnown;
  return bytes[2] + 4;
}

}  // namespace vorn
