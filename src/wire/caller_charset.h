// The caller's character set, and the translation at the edge of the line
// for a caller whose terminal speaks UTF-8.
//
// Inside, the door is CP437 throughout. A CP437 caller gets its bytes as they
// are. A UTF-8 caller gets every byte that the sysop's local screen shows as
// a glyph in that glyph's UTF-8 form, and the bytes the terminal acts on (CR,
// LF, BS, BEL, ANSI sequences, the AVATAR command bytes a CP437 terminal is
// sent) unchanged, so that the caller sees cell for cell what the sysop sees;
// his keys come in as UTF-8 and go to the door as their CP437 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "util/utf8.h"

namespace vorn {

enum class CallerCharset : std::uint8_t { kCp437, kUtf8 };

// What the sysop asked for: a set, or `auto` (ask the caller's terminal).
enum class CharsetSetting : std::uint8_t { kAuto, kCp437, kUtf8 };

// "cp437", "utf8" or "auto"; false for anything else.
bool ParseCharsetSetting(std::string_view text, CharsetSetting& setting);

// The set's name as VORN_CHARSET takes it ("cp437", "utf8").
const char* CharsetValue(CallerCharset set);

// The door's output to a UTF-8 caller. It follows the stream the way the
// sysop's screen takes it: the AVATAR commands the output holds (which the
// local screen performs rather than shows), ANSI sequences (ESC, then "[",
// digits and ";" up to the byte that ends the sequence) and the bytes the
// console acts on (CR, LF, BS, BEL) go out as they are; every other byte is
// a glyph on the local screen and goes out as that glyph in UTF-8.
class Utf8Output {
 public:
  // Room the output of n bytes may take: three bytes a byte, the glyph of a
  // Ctrl-V held back from the call before, and one byte that the text path
  // may write past its last character.
  static constexpr std::size_t Room(std::size_t n) { return 3 * n + 4; }

  // Translates n bytes into `out` (Room(n) bytes); answers the length.
  std::size_t Translate(const std::uint8_t* in, std::size_t n, std::uint8_t* out);

  // One byte (Room(1) bytes), the door's most frequent send: a byte of a
  // sequence or what a code wrote. Text and sequence parameters inline.
  std::size_t TranslateOne(std::uint8_t b, std::uint8_t* out) {
    if (command_length_ == 0) {
      if (!escape_) {
        const std::uint32_t word = kTextWords[b];
        if (word >= (1u << 24)) {
          std::memcpy(out, &word, 4);
          return word >> 24;
        }
      } else if (b == '[' || b == ';' || (b >= '0' && b <= '9')) {
        *out = b;
        return 1;
      }
    }
    return Translate(&b, 1, out);
  }

  // What a byte outside any sequence or command becomes, as one word: its
  // UTF-8 bytes (at most three) in the low bytes, little-endian, and their
  // number in the top byte; 0 there for the bytes that open a sequence or a
  // command. Made before main.
  static const std::uint32_t* const kTextWords;

  // The output was discarded: an AVATAR command it was in is gone with it.
  void Discarded() { command_length_ = 0; }

 private:
  std::uint8_t* Rest(std::uint8_t b, std::uint8_t* out);
  void Byte(std::uint8_t b, std::uint8_t*& out);
  void Command(std::uint8_t b, std::uint8_t*& out);
  void Shown(std::uint8_t b, std::uint8_t*& out);

  bool escape_ = false;              // inside an ANSI sequence
  // An AVATAR command under way: its bytes so far (0: none), its first two
  // bytes, and its whole length once known (0: not yet).
  std::uint16_t command_length_ = 0;
  std::uint8_t command_first_ = 0;
  std::uint8_t command_second_ = 0;
  std::uint16_t command_complete_ = 0;
};

// The keys of a UTF-8 caller: one byte at a time, each character becomes its
// CP437 byte. A character the PC set has no form for is dropped; a sequence
// cut short by a byte that cannot continue it is dropped and that byte taken
// afresh (an ESC or a key after a broken sequence is never lost); a stray
// continuation byte and a byte that begins no sequence are dropped; a
// sequence cut across reads waits for its rest.
class Utf8KeyDecoder {
 public:
  // The CP437 key the byte completes, or -1.
  int Take(std::uint8_t b);
  // Part of a character has arrived, its rest not yet.
  bool pending() const { return scan_.left != 0; }

 private:
  Utf8Scan scan_;
};

}  // namespace vorn
