// The framing of AVATAR commands: where each one ends, for every reader of
// the door's output that must find that end (the AVATAR layer, which gathers
// and performs them; the translation to a UTF-8 caller, which passes them on
// whole; the end of a display file's text, which a Ctrl-Z among a command's
// parameters does not make; node messages, which keep their colours alone).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vorn {

// The bytes that open an AVATAR command: Ctrl-L clears the screen (a command
// of one byte), Ctrl-V begins one of the table below, Ctrl-Y repeats a
// character. (Spelt as numbers: this header reaches nearly every file
// through the line's headers, and many still name the control bytes
// themselves.)
inline constexpr std::uint8_t kAvatarClear = 0x0C;    // Ctrl-L
inline constexpr std::uint8_t kAvatarCommand = 0x16;  // Ctrl-V
inline constexpr std::uint8_t kAvatarRepeat = 0x19;   // Ctrl-Y
// The second byte of the repeat pattern: Ctrl-V Ctrl-Y, its length, the
// pattern, the count.
inline constexpr std::uint8_t kAvatarRepeatPattern = 0x19;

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
    case kAvatarRepeatPattern: return 0;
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
    case kAvatarClear: return 1;
    case kAvatarRepeat: return 3;
    case kAvatarCommand: break;
    default: return kAvatarNoCommand;
  }
  if (n < 2) return kAvatarLengthNotKnown;
  const int length = AvatarCommandLength(bytes[1]);
  if (length != 0) return length;
  if (n < 3) return kAvatarLengthNotKnown;
  return bytes[2] + 4;
}

// The longest AVATAR command: a repeat pattern of 255 bytes with its four
// bytes of frame.
inline constexpr std::size_t kAvatarCommandMax = 255 + 4;

// The AVATAR command being read from a stream, owned by its reader.
struct AvatarFrame {
  // The command's bytes so far; after the step that completes it, the whole
  // command, until the next byte is fed.
  std::array<std::uint8_t, kAvatarCommandMax> bytes{};
  // How many of them have come: 0 while no command is open.
  std::uint16_t length = 0;
  // The command's whole length once its first bytes tell it, 0 before.
  std::uint16_t need = 0;
};

enum class AvatarStep : std::uint8_t {
  kText,      // no command is open and the byte opens none: it is text
  kTextPair,  // the Ctrl-V before it and this byte make no command: both are
              // text, and this byte opens nothing
  kInside,    // a byte of a command that is not yet whole
  kComplete,  // the byte completes the command: `bytes`, `need` of them
};

// Takes one byte. The frame has moved on when it answers: after kComplete no
// command is open any more, and the one completed stays in `bytes`.
inline AvatarStep Feed(AvatarFrame& f, std::uint8_t b) {
  if (f.length == 0) {
    if (b != kAvatarClear && b != kAvatarCommand && b != kAvatarRepeat) return AvatarStep::kText;
    f.need = 0;
  }
  f.bytes[f.length++] = b;
  if (f.need == 0) {
    const int need = AvatarFrameLength(f.bytes.data(), f.length);
    if (need == kAvatarNoCommand) {
      f.length = 0;
      return AvatarStep::kTextPair;
    }
    f.need = static_cast<std::uint16_t>(need);
  }
  if (f.length != f.need) return AvatarStep::kInside;
  f.length = 0;
  return AvatarStep::kComplete;
}

// A state Feed can be in.
inline bool Valid(const AvatarFrame& f) {
  if (f.need > kAvatarCommandMax) return false;
  if (f.length == 0) return true;
  const std::uint8_t first = f.bytes[0];
  if (first != kAvatarClear && first != kAvatarCommand && first != kAvatarRepeat) return false;
  // Open: short of its length, which is known once the first bytes tell it.
  if (f.need == 0) return AvatarFrameLength(f.bytes.data(), f.length) == kAvatarLengthNotKnown;
  return f.length < f.need && f.need == AvatarFrameLength(f.bytes.data(), f.length);
}

}  // namespace vorn
