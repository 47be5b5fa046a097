// The scanner of text the code interpreter reads, one byte at a time: the
// backtick codes, the control characters that act, a command in text after
// Ctrl-X, and the information codes. It answers what a byte comes to; the
// code interpreter acts on the answer. The backtick grammar on its own is
// shared with the centring step, which measures what a line will show, and
// with node messages, which take only its colour codes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "term/info_code_scan.h"
#include "term/pipeline_bytes.h"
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
inline CodeStep Feed(CodeBuffer& b, std::uint8_t ch) {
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

inline constexpr std::size_t kCommandBufferMax = 80;

struct CodeScan {
  // The backtick code being gathered.
  CodeBuffer code;
  // The command being gathered after Ctrl-X, up to "|".
  bool gathering_command = false;
  std::array<char, kCommandBufferMax> command{};
  std::size_t command_length = 0;
  // The information code under way.
  InfoCodeScan info;
  // A Ctrl-X opens a command only where the host allows commands in text;
  // the scanner's owner sets this from the host's option.
  bool text_commands = false;
};

enum class TextKind : std::uint8_t {
  kNone,           // taken into what is open, or dropped
  kText,           // `byte` is passed on as it is
  kShowTyped,      // `chars`, a broken code, are passed on as typed
  kShowAndRetake,  // `chars`, a code the byte cut short, show at once; the
                   // byte is then to be fed again (nothing is open now)
  kCode,           // a complete code: `letter` (upper-cased) and its argument `chars`
  kWaitForEnter,   // Ctrl-A
  kWaitASecond,    // Ctrl-W
  kBell,           // Ctrl-G
  kCommand,        // `chars`, the command of a Ctrl-X, ended by "|"
  kInfo,           // `info`: the byte belongs to an information code
};

// `chars` lie in the scanner and hold until its next Feed.
struct TextStep {
  TextKind kind = TextKind::kNone;
  std::uint8_t byte = 0;
  char letter = 0;
  std::string_view chars;
  InfoStep info;
};

inline TextStep TextAnswer(TextKind kind, std::uint8_t byte = 0, char letter = 0,
                           std::string_view chars = {}, InfoStep info = {}) {
  TextStep step;
  step.kind = kind;
  step.byte = byte;
  step.letter = letter;
  step.chars = chars;
  step.info = info;
  return step;
}

// Takes one byte. The state has moved on when it answers, so that what the
// answer makes the door write, which may come back through the same
// scanner, finds nothing of this byte's code still open.
inline TextStep Feed(CodeScan& s, std::uint8_t b) {
  if (s.code.length > 0 || b == '`') {
    CodeBuffer& code = s.code;
    const std::string_view held(code.chars.data(), code.length);
    switch (Feed(code, b)) {
      case CodeStep::kGathering:
        return TextAnswer(TextKind::kNone);
      case CodeStep::kBroken: {
        const std::size_t shows = BrokenCodeShows(code);
        code.length = 0;
        return TextAnswer(TextKind::kShowTyped, b, 0, std::string_view(code.chars.data(), shows));
      }
      case CodeStep::kEndedBy:
        code.length = 0;
        return TextAnswer(TextKind::kShowAndRetake, b, 0, held);
      case CodeStep::kComplete: {
        const std::size_t n = code.length;
        code.length = 0;
        if (n <= 2) return TextAnswer(TextKind::kNone);
        return TextAnswer(TextKind::kCode, b, UpCaseChar(code.chars[1]),
                std::string_view(code.chars.data() + 2, n - 3));
      }
    }
  }
  if (s.gathering_command) {
    if (b == '|') {
      s.gathering_command = false;
      const std::size_t n = s.command_length;
      s.command_length = 0;
      return TextAnswer(TextKind::kCommand, b, 0, std::string_view(s.command.data(), n));
    }
    if (s.command_length < kCommandBufferMax) s.command[s.command_length++] = static_cast<char>(b);
    return TextAnswer(TextKind::kNone);
  }
  if (const InfoStep info = Feed(s.info, b); info.kind != InfoKind::kNotMine) {
    return TextAnswer(TextKind::kInfo, b, 0, {}, info);
  }
  switch (PipelineByteKind(b)) {
    case PipelineByte::kWaitForEnter: return TextAnswer(TextKind::kWaitForEnter, b);
    case PipelineByte::kBell: return TextAnswer(TextKind::kBell, b);
    case PipelineByte::kWaitASecond: return TextAnswer(TextKind::kWaitASecond, b);
    case PipelineByte::kDosCommand:
      if (s.text_commands) {
        s.gathering_command = true;
        s.command_length = 0;
      }
      return TextAnswer(TextKind::kNone);
    case PipelineByte::kEndOfFile: return TextAnswer(TextKind::kNone);
    case PipelineByte::kInfoCode:  // taken by the information codes above
    // Text, and what the caller's line and the local renderer act on.
    case PipelineByte::kText:
    case PipelineByte::kLineControl:
    case PipelineByte::kAvatarCommand:
    case PipelineByte::kEscape:
    case PipelineByte::kCodeStart:
      break;
  }
  return TextAnswer(TextKind::kText, b);
}

// True while nothing is open: then every byte other than a backtick and the
// control characters of the code table comes back as text.
inline bool CodeScanIdle(const CodeScan& s) {
  return s.code.length == 0 && !s.gathering_command && InfoCodeIdle(s.info);
}

// A state Feed can be in.
inline bool Valid(const CodeScan& s) {
  return s.code.length <= kCodeBufferMax && s.command_length <= kCommandBufferMax &&
         (s.gathering_command || s.command_length == 0) && Valid(s.info) &&
         (s.code.length == 0 || s.code.chars[0] == '`');
}

}  // namespace vorn
