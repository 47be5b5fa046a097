// The code interpreter: the pipeline stage between the AVATAR layer and the
// caller's line. Backtick codes become colour, cursor and clear operations
// and the control characters of the code table act; the pipeline keeps and
// feeds the code scan and hands the information codes to their own module.
#include "term/code_interpreter.h"

#include <algorithm>
#include <string_view>

#include "console/console.h"
#include "input/delay.h"
#include "input/key_input.h"
#include "link/fossil.h"
#include "state/door_context.h"
#include "term/encoder.h"
#include "term/text_device.h"
#include "util/control_bytes.h"
#include "util/numbers.h"
#include "util/strings.h"

namespace vorn {

namespace {

// One number of a code's argument.
struct CodeNumber {
  bool present = false;  // the argument had this part
  bool relative = false;
  std::int16_t value = 0;
};

CodeNumber ReadNumber(std::string_view text, bool present = true) {
  CodeNumber n;
  n.present = present;
  n.relative = !text.empty() && (text[0] == '+' || text[0] == '-');
  const std::int32_t v = TextToNumber(std::string(text));
  n.value = static_cast<std::int16_t>(std::clamp<std::int32_t>(v, -32768, 32767));
  return n;
}

// The argument of D and G: two numbers split at the first comma. Without a
// comma the second is missing.
void ReadPair(std::string_view arg, CodeNumber& first, CodeNumber& second) {
  const std::size_t comma = arg.find(',');
  if (comma == std::string_view::npos) {
    first = ReadNumber(arg);
    second = ReadNumber({}, false);
    return;
  }
  first = ReadNumber(arg.substr(0, comma));
  second = ReadNumber(arg.substr(comma + 1));
}

// A column or row for move cursor. Relative values add to the current
// position; a result below 1 becomes 1. An absolute 0 is also taken as 1, and
// anything above 255 as 255 (move cursor then stops it at the screen's edge):
// "`x999:" means "as far right as it goes", not column 999 mod 256.
std::uint8_t Coordinate(const CodeNumber& n, int current) {
  const int v = n.relative ? current + n.value : n.value;
  return static_cast<std::uint8_t>(std::clamp(v, 1, 255));
}

std::uint8_t LowByte(const CodeNumber& n) { return static_cast<std::uint8_t>(n.value & 0xFF); }

void ActOnCode(char letter, std::string_view arg) {
  if (ActOnColourCode(letter, arg)) return;
  switch (letter) {
    case 'C': break;  // the centre code: the transfer handler centres
    case 'D': {
      CodeNumber ch, count;
      ReadPair(arg, ch, count);
      // "`d196:" draws the character once.
      DrawRun(LowByte(ch), count.present ? LowByte(count) : 1);
      break;
    }
    case 'E': ClearToEndOfLine(); break;
    case 'G': {
      CodeNumber column, row;
      ReadPair(arg, column, row);
      // "`g10:" goes to column 10 of the current row, as "`g10,+0:" would.
      const int y = ConsoleWhereY();
      MoveCursor(Coordinate(column, ConsoleWhereX()),
                 row.present ? Coordinate(row, y) : static_cast<std::uint8_t>(y));
      break;
    }
    case 'S': ClearScreen(); break;
    case 'X': {
      const int y = ConsoleWhereY();
      MoveCursor(Coordinate(ReadNumber(arg), ConsoleWhereX()), static_cast<std::uint8_t>(y));
      break;
    }
    case 'Y': {
      const int x = ConsoleWhereX();
      MoveCursor(static_cast<std::uint8_t>(x), Coordinate(ReadNumber(arg), ConsoleWhereY()));
      break;
    }
    default: break;
  }
}

}  // namespace

bool ActOnColourCode(char letter, std::string_view arg) {
  switch (letter) {
    case 'A':
      if (CallerKind() != CallerTerminal::kPlain) {
        SetCurrentAttribute(LowByte(ReadNumber(arg)));
        SendColour();
      }
      return true;
    case 'B': SetBackground(LowByte(ReadNumber(arg))); return true;
    case 'F': SetForeground(LowByte(ReadNumber(arg))); return true;
    case 'H': HighIntensityOn(); return true;
    case 'L': HighIntensityOff(); return true;
    default: return false;
  }
}

void ActOnTextStep(const TextStep& step) {
  switch (step.kind) {
    case TextKind::kCode: {
      // The action may write to standard output, which comes back through
      // this interpreter and its buffer: the argument is taken out first.
      char arg[kCodeBufferMax];
      const std::size_t n = step.chars.copy(arg, sizeof arg);
      ActOnCode(step.letter, std::string_view(arg, n));
      break;
    }
    case TextKind::kWaitForEnter: {
      static const std::string kEnter = "\r";
      WaitKeyIn(kEnter);
      break;
    }
    case TextKind::kWaitASecond: DoorDelay(1000); break;
    case TextKind::kBell: SendChar(kBel); break;
    case TextKind::kCommand: {
      const std::string command(step.chars);
      if (Door().text_command_hook != nullptr) Door().text_command_hook(command);
      break;
    }
    // What is passed on, shown or handed to the information codes is the
    // pipeline's to route.
    case TextKind::kNone:
    case TextKind::kText:
    case TextKind::kShowTyped:
    case TextKind::kShowAndRetake:
    case TextKind::kInfo:
      break;
  }
}

}  // namespace vorn
