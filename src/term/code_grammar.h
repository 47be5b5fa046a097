// The grammar of backtick codes, one character at a time: shared by the code
// interpreter, which acts on complete codes, and the centring step, which
// measures what a line will show without acting.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "util/strings.h"

namespace vorn {

inline constexpr std::size_t kCodeBufferMax = 10;

// A code being gathered: from the backtick up to the colon, at most 10
// characters. Empty (length 0) when no code is open.
struct CodeBuffer {
  std::array<char, kCodeBufferMax> chars{};
  std::size_t length = 0;
};

inline bool IsCodeLetter(char c) {
  switch (c) {
    case 'A': case 'B': case 'C': case 'D': case 'E': case 'F': case 'G': case 'H':
    case 'L': case 'S': case 'X': case 'Y':
      return true;
    default:
      return false;
  }
}

inline bool IsCodeArgumentChar(char c) {
  return (c >= '0' && c <= '9') || c == '+' || c == ',' || c == '-' || c == ':';
}

enum class CodeStep {
  kGathering,  // nothing to show yet
  kComplete,   // the buffer holds a whole code (its last character closes it)
  kBroken,     // the buffer, this character included, shows as typed
  kEndedBy,    // this character is no code character: the buffer shows as
               // typed and the character is handled as any other
};

// Takes a character while a code is open, or a backtick that opens one.
inline CodeStep FeedCode(CodeBuffer& b, std::uint8_t ch) {
  const char c = UpCaseChar(static_cast<char>(ch));
  if (c != '`' && !IsCodeLetter(c) && !IsCodeArgumentChar(c)) return CodeStep::kEndedBy;
  // Characters beyond the 10th are dropped; the last one kept then stands
  // for the closing colon.
  if (b.length < kCodeBufferMax) b.chars[b.length++] = static_cast<char>(ch);
  if (b.length == 2 && !IsCodeLetter(c)) return CodeStep::kBroken;
  if (b.length > 2 && !IsCodeArgumentChar(UpCaseChar(b.chars[b.length - 1]))) {
    return CodeStep::kBroken;
  }
  return ch == ':' ? CodeStep::kComplete : CodeStep::kGathering;
}

// How many characters a broken code shows: a doubled backtick shows one.
inline std::size_t BrokenCodeShows(const CodeBuffer& b) {
  return b.length == 2 && b.chars[0] == '`' && b.chars[1] == '`' ? 1 : b.length;
}

}  // namespace vorn
