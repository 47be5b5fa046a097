// The framing of ANSI escape sequences: where each one ends, for every reader
// of a stream that must find that end (the local renderer, the translation
// for a UTF-8 caller, node messages, the sysop's keys).
//
// One machine with two readings, because the door's local screen and a
// terminal read the same bytes differently:
//
// - kDoorScreen, the local screen's (the renderer, and the translation for a
//   UTF-8 caller, which follows the stream as the local screen takes it):
//   ESC opens a sequence, also inside one; "[", ";" and the digits are its
//   parameters; a private marker or an intermediate byte (20h-2Fh, 3Ch-3Fh)
//   makes it a sequence for the terminal's own modes, which takes every byte
//   from 20h to 3Fh; any other byte ends the sequence and is its final, a
//   control byte too.
// - kTerminal, a terminal's (node messages, and the sysop's keys, which a
//   terminal sends): ESC "[" opens a control sequence of parameter bytes
//   (30h-3Fh) and intermediate bytes (20h-2Fh) up to a final byte (40h-7Eh);
//   any other byte breaks it off and is a byte of its own (a terminal acts
//   on a control byte there). ESC and "]", "P", "_", "^" or "X" opens a
//   string, up to BEL or ESC "\". ESC and any other byte is a sequence of
//   two.
//
// Where they part on real bytes: ESC [ 3 followed by CR is one sequence to
// the local screen (the CR its final, not acted on) while a terminal breaks
// the sequence off and returns the cursor; ESC ] 0 ; title BEL is a string
// to a terminal while the local screen ends the sequence at "]" and shows
// the rest as text. Each reader keeps to the reading of the screen it
// stands for.
#pragma once

#include <cstdint>

namespace vorn {

enum class AnsiReading : std::uint8_t { kDoorScreen, kTerminal };

// Where the frame is in a sequence.
enum class AnsiPart : std::uint8_t {
  kGround,        // in no sequence
  kEscape,        // after ESC (the local screen: also among the parameters)
  kCsi,           // a terminal's control sequence, after ESC "["
  kIntermediate,  // after an intermediate byte (the local screen: a sequence
                  // for the terminal's modes)
  kString,        // a terminal's string sequence
  kStringEscape,  // an ESC inside a string sequence
};

// The sequence being read from a stream, owned by its reader, in the reading
// it was made with.
struct AnsiFrame {
  AnsiReading reading = AnsiReading::kDoorScreen;
  AnsiPart part = AnsiPart::kGround;

  // True while a sequence is open.
  explicit operator bool() const { return part != AnsiPart::kGround; }
};

enum class AnsiStep : std::uint8_t {
  kText,          // in no sequence, and the byte opens none
  kOpen,          // ESC (a sequence opens, a new one inside one), or the "["
                  // that makes it a terminal's control sequence
  kParameter,     // a parameter byte
  kIntermediate,  // an intermediate byte (the local screen: a byte of a
                  // sequence for the terminal's modes)
  kFinal,         // the byte ends the sequence and is part of it
  kBroken,        // the byte breaks the sequence off and is not part of it
  kStringByte,    // a byte of a string sequence, its introducer too
  kStringEnd,     // the byte ends a string sequence
};

// A parameter byte of the local screen's reading ("[", ";", a digit): after
// ESC it leaves the frame where it is.
inline bool DoorScreenParameter(std::uint8_t b) { return b == '[' || b == ';' || (b >= '0' && b <= '9'); }

namespace ansi_frame_detail {

inline constexpr std::uint8_t kEsc = 0x1B;
inline constexpr std::uint8_t kBel = 0x07;

inline bool DoorModeByte(std::uint8_t b) { return (b >= 0x20 && b <= 0x2F) || (b >= 0x3C && b <= 0x3F); }

inline AnsiStep DoorScreen(AnsiFrame& f, std::uint8_t b) {
  if (b == kEsc) {
    f.part = AnsiPart::kEscape;
    return AnsiStep::kOpen;
  }
  switch (f.part) {
    case AnsiPart::kGround:
      return AnsiStep::kText;
    case AnsiPart::kEscape:
      if (DoorScreenParameter(b)) return AnsiStep::kParameter;
      if (DoorModeByte(b)) {
        f.part = AnsiPart::kIntermediate;
        return AnsiStep::kIntermediate;
      }
      break;
    default:  // a sequence for the terminal's modes
      if (b >= 0x20 && b <= 0x3F) return AnsiStep::kIntermediate;
      break;
  }
  f.part = AnsiPart::kGround;
  return AnsiStep::kFinal;
}

inline AnsiStep Terminal(AnsiFrame& f, std::uint8_t b) {
  switch (f.part) {
    case AnsiPart::kGround:
      if (b != kEsc) return AnsiStep::kText;
      f.part = AnsiPart::kEscape;
      return AnsiStep::kOpen;
    case AnsiPart::kEscape:
      if (b == '[') {
        f.part = AnsiPart::kCsi;
        return AnsiStep::kOpen;
      }
      if (b == ']' || b == 'P' || b == '_' || b == '^' || b == 'X') {
        f.part = AnsiPart::kString;
        return AnsiStep::kStringByte;
      }
      f.part = AnsiPart::kGround;
      return AnsiStep::kFinal;
    case AnsiPart::kCsi:
    case AnsiPart::kIntermediate:
      // A parameter byte after an intermediate is out of ECMA-48's order;
      // a terminal takes it into the sequence all the same, and a reader
      // that wants the order looks at the part it came in.
      if (b >= 0x30 && b <= 0x3F) return AnsiStep::kParameter;
      if (b >= 0x20 && b <= 0x2F) {
        f.part = AnsiPart::kIntermediate;
        return AnsiStep::kIntermediate;
      }
      f.part = AnsiPart::kGround;
      return b >= 0x40 && b <= 0x7E ? AnsiStep::kFinal : AnsiStep::kBroken;
    case AnsiPart::kString:
    case AnsiPart::kStringEscape:
      if (b == kBel || (f.part == AnsiPart::kStringEscape && b == '\\')) {
        f.part = AnsiPart::kGround;
        return AnsiStep::kStringEnd;
      }
      f.part = b == kEsc ? AnsiPart::kStringEscape : AnsiPart::kString;
      return AnsiStep::kStringByte;
  }
  return AnsiStep::kText;
}

}  // namespace ansi_frame_detail

// Takes one byte. The frame has moved on when it answers.
inline AnsiStep Feed(AnsiFrame& f, std::uint8_t b) {
  return f.reading == AnsiReading::kDoorScreen ? ansi_frame_detail::DoorScreen(f, b)
                                               : ansi_frame_detail::Terminal(f, b);
}

// What Feed does with an ESC outside any sequence (and, in the local
// screen's reading, inside one), for a fast path that has already looked at
// the byte: a sequence opens.
inline void OpenSequence(AnsiFrame& f) { f.part = AnsiPart::kEscape; }

// Gives up the sequence being read: the next byte is read as if none had
// been open.
inline void Abort(AnsiFrame& f) { f.part = AnsiPart::kGround; }

// A state Feed can be in: the local screen's reading has no control or
// string sequence of a terminal's.
inline bool Valid(const AnsiFrame& f) {
  switch (f.reading) {
    case AnsiReading::kDoorScreen:
      return f.part == AnsiPart::kGround || f.part == AnsiPart::kEscape ||
             f.part == AnsiPart::kIntermediate;
    case AnsiReading::kTerminal:
      return f.part <= AnsiPart::kStringEscape;
  }
  return false;
}

}  // namespace vorn
