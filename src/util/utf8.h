// The UTF-8 scanner: text in UTF-8, one byte at a time, into code points.
//
// Every reader of UTF-8 in the door (a UTF-8 caller's keys, the sysop's
// terminal, names shown from the host's files) takes its bytes through this
// one scanner, so that all of them agree on what a character is: the shortest
// form of a code point up to U+10FFFF that is no surrogate. Each reader keeps
// its own answer to bytes that make no character (drop them, take a byte as
// a key with the meta bit, show it as its PC glyph).
#pragma once

#include <cstdint>

namespace vorn {

// Where the scanner is: outside a character, or inside one with `left`
// continuation bytes still to come.
struct Utf8Scan {
  char32_t code = 0;         // the bits of the character so far
  std::uint8_t left = 0;     // continuation bytes still to come
  // The range of the next continuation byte within which the bytes can
  // still make a character: narrower than 80h-BFh only after the lead bytes
  // E0h, EDh, F0h and F4h, past which lie overlong forms, the surrogates and
  // code points beyond U+10FFFF.
  std::uint8_t low = 0x80, high = 0xBF;
  // The bytes so far make no character; the rest of them are still counted.
  bool no_character = false;
};

enum class Utf8Kind : std::uint8_t {
  kChar,        // a whole character, `code` (a byte below 80h is one alone)
  kMore,        // a character under way: its next byte must come
  kMoreNoChar,  // bytes under way that cannot make a character: their next
                // byte must come
  kNoChar,      // the byte ends bytes that make no character, or begins
                // nothing (a stray continuation byte, C0h, C1h, F5h-FFh)
  kCutShort,    // the byte cannot go on with the character under way, which
                // is given up: the byte itself is to be looked at afresh
};

struct Utf8Step {
  Utf8Kind kind;
  char32_t code = 0;  // for kChar
};

// Takes one byte. The scanner's state has moved on when it answers.
inline Utf8Step Feed(Utf8Scan& s, std::uint8_t b) {
  if (s.left != 0) {
    if ((b & 0xC0) != 0x80) {
      s = Utf8Scan{};
      return {Utf8Kind::kCutShort};
    }
    if (b < s.low || b > s.high) s.no_character = true;
    s.low = 0x80;
    s.high = 0xBF;
    s.code = (s.code << 6) | (b & 0x3Fu);
    if (--s.left != 0) return {s.no_character ? Utf8Kind::kMoreNoChar : Utf8Kind::kMore};
    const Utf8Step step = s.no_character ? Utf8Step{Utf8Kind::kNoChar} : Utf8Step{Utf8Kind::kChar, s.code};
    s = Utf8Scan{};
    return step;
  }
  if (b < 0x80) return {Utf8Kind::kChar, b};
  if (b >= 0xC2 && b <= 0xDF) {
    s.code = b & 0x1Fu;
    s.left = 1;
  } else if (b >= 0xE0 && b <= 0xEF) {
    s.code = b & 0x0Fu;
    s.left = 2;
    if (b == 0xE0) s.low = 0xA0;   // below: an overlong form
    if (b == 0xED) s.high = 0x9F;  // above: the surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    s.code = b & 0x07u;
    s.left = 3;
    if (b == 0xF0) s.low = 0x90;   // below: an overlong form
    if (b == 0xF4) s.high = 0x8F;  // above: beyond U+10FFFF
  } else {
    return {Utf8Kind::kNoChar};
  }
  return {Utf8Kind::kMore};
}

// A state Feed can be in.
inline bool Valid(const Utf8Scan& s) {
  if (s.low < 0x80 || s.high > 0xBF || s.low > s.high) return false;
  if (s.left == 0) return s.code == 0 && !s.no_character && s.low == 0x80 && s.high == 0xBF;
  // A lead byte and the continuation bytes after it leave at most 21 bits
  // for the whole character.
  return s.left <= 3 && s.code < (char32_t{1} << (21 - 6 * s.left));
}

}  // namespace vorn
