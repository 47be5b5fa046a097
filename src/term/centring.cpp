// The centring step: a chunk of output that starts with the centre code is
// measured, and the cursor goes to the column that centres its first line.
// The measuring works on the chunk's bytes alone and never touches the
// interpreter's state, so no code is left half gathered by it.
#include <string_view>

#include "door/door_context.h"
#include "platform/console.h"
#include "rafiles/language.h"
#include "term/code_interpreter.h"
#include "term/encoder.h"
#include "term/info_codes.h"
#include "util/strings.h"

namespace vorn {

namespace {

bool IsCodeLetter(char c) {
  switch (c) {
    case 'A': case 'B': case 'C': case 'D': case 'E': case 'F': case 'G': case 'H':
    case 'L': case 'S': case 'X': case 'Y':
      return true;
    default:
      return false;
  }
}

// Characters that a backtick takes with it when measuring.
bool IsCodeBody(std::uint8_t b) {
  const char c = UpCaseChar(static_cast<char>(b));
  return (c >= '0' && c <= '9') || c == '+' || c == ',' || c == '-' || IsCodeLetter(c);
}

// Skips to just after the next `end` (or to the end of the chunk).
std::size_t SkipPast(const std::uint8_t* chunk, std::size_t n, std::size_t i, std::uint8_t end) {
  while (i < n && chunk[i] != end) ++i;
  return i < n ? i + 1 : n;
}

// The visible length of the chunk's first line.
std::size_t VisibleLength(const std::uint8_t* chunk, std::size_t n) {
  std::size_t length = 0;
  std::size_t i = 0;
  while (i < n) {
    const std::uint8_t b = chunk[i];
    if (b == '\r' || b == '\n') break;
    if (b == '`') {
      // A backtick and the code characters after it, then one colon. A
      // doubled backtick therefore counts as nothing.
      ++i;
      while (i < n && IsCodeBody(chunk[i])) ++i;
      if (i < n && chunk[i] == ':') ++i;
      continue;
    }
    if (b == 0x06 || b == 0x0B) {
      // An information code counts as the text it puts in its place. The
      // three that gather an argument are measured here without gathering:
      // a colour (two characters) and a display file (up to "|") show no
      // text in the line, a language text number (three characters) shows
      // that text.
      if (i + 1 >= n) break;
      const std::uint8_t letter = chunk[i + 1];
      i += 2;
      if (b == 0x0B && letter == '[') {
        i = std::min(n, i + 2);
      } else if (b == 0x0B && letter == '!') {
        i = SkipPast(chunk, n, i, '|');
      } else if (b == 0x0B && letter == ']') {
        const std::size_t end = std::min(n, i + 3);
        const std::string number(reinterpret_cast<const char*>(chunk + i), end - i);
        i = end;
        length += GetLanguageText(static_cast<std::uint16_t>(TextToNumber(number))).size();
      } else {
        length += InfoCodeText(b, letter).size();
      }
      continue;
    }
    if (b == 0x18 && door.host_config.text_dos_commands()) {
      // A DOS command up to "|" is run, not shown.
      i = SkipPast(chunk, n, i + 1, '|');
      continue;
    }
    ++length;
    ++i;
  }
  return length;
}

}  // namespace

void CentreChunk(const std::uint8_t* chunk, std::size_t n) {
  const std::size_t length = VisibleLength(chunk, n);
  const int column = length > 80 ? 1 : 41 - static_cast<int>(length / 2);
  MoveCursor(static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(ConsoleWhereY()));
}

}  // namespace vorn
