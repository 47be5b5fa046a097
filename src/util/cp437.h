// The PC character set (code page 437) and Unicode.
//
// Text is CP437 bytes everywhere inside the door; only the sysop's terminal
// speaks UTF-8. Every one of the 256 codes has a printable glyph here: 01h-1Fh
// and 7Fh are the PC's pictures (smileys, arrows, the house), so no byte on
// the screen ever reaches the terminal as a control character. 00h and FFh
// show as blanks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vorn {

// The code point shown for a CP437 byte.
char32_t Cp437ToUnicode(std::uint8_t ch);

// The UTF-8 form of that code point, precomputed: `len` bytes (1 to 3).
struct Utf8Glyph {
  char bytes[3];
  std::uint8_t len;
};
const Utf8Glyph& Cp437Glyph(std::uint8_t ch);

// Text for a terminal or a stream outside the door's screen (the sysop's
// shell once the door has given the terminal back, standard error): each
// byte as its glyph in UTF-8, except that CR and LF stay line ends.
std::string Cp437ToUtf8Text(std::string_view text);

// Appends the UTF-8 form of a code point of the Basic Multilingual Plane.
void AppendUtf8(std::string& out, char32_t cp);

// The CP437 byte for a character typed on the terminal, or -1 when the PC
// character set has none. Only 20h-7Eh and the letters and graphics of
// 80h-FFh are answered: a typed picture of a control code (a smiley) is not
// turned into that control key.
int UnicodeToCp437(char32_t cp);

}  // namespace vorn
