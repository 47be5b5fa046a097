// The code interpreter: the pipeline stage between the AVATAR layer and the
// caller's line. Backtick codes become colour, cursor and clear operations;
// control characters act; Ctrl-F and Ctrl-K hand over to the information
// codes; everything else is passed on.
#include "term/code_interpreter.h"

#include <algorithm>
#include <string_view>

#include "door/door_context.h"
#include "door/external.h"
#include "input/key_input.h"
#include "link/fossil.h"
#include "link/timing.h"
#include "platform/console.h"
#include "term/encoder.h"
#include "term/info_codes.h"
#include "util/strings.h"

namespace vorn {

namespace {

CodeInterpreterState state;

constexpr char kBacktick = '`';

bool IsCodeLetter(char c) {
  switch (c) {
    case 'A': case 'B': case 'C': case 'D': case 'E': case 'F': case 'G': case 'H':
    case 'L': case 'S': case 'X': case 'Y':
      return true;
    default:
      return false;
  }
}

bool IsArgumentChar(char c) {
  return (c >= '0' && c <= '9') || c == '+' || c == ',' || c == '-' || c == ':';
}

bool IsCodeChar(char c) { return c == kBacktick || IsCodeLetter(c) || IsArgumentChar(c); }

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
  switch (letter) {
    case 'A':
      if (CallerKind() != CallerTerminal::kPlain) {
        SetCurrentAttribute(LowByte(ReadNumber(arg)));
        SendColour();
      }
      break;
    case 'B': SetBackground(LowByte(ReadNumber(arg))); break;
    case 'C': break;  // the centre code: the transfer handler centres
    case 'D': {
      CodeNumber ch, count;
      ReadPair(arg, ch, count);
      // "`d196:" draws the character once.
      DrawRun(LowByte(ch), count.present ? LowByte(count) : 1);
      break;
    }
    case 'E': ClearToEndOfLine(); break;
    case 'F': SetForeground(LowByte(ReadNumber(arg))); break;
    case 'G': {
      CodeNumber column, row;
      ReadPair(arg, column, row);
      // "`g10:" goes to column 10 of the current row, as "`g10,+0:" would.
      const int y = ConsoleWhereY();
      MoveCursor(Coordinate(column, ConsoleWhereX()),
                 row.present ? Coordinate(row, y) : static_cast<std::uint8_t>(y));
      break;
    }
    case 'H': HighIntensityOn(); break;
    case 'L': HighIntensityOff(); break;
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

// A code that cannot be completed is shown as typed; a doubled backtick shows
// one backtick.
void FailCode(std::string& out) {
  if (state.code_length == 2 && state.code[0] == kBacktick && state.code[1] == kBacktick) {
    out.push_back(kBacktick);
  } else {
    out.append(state.code.data(), state.code_length);
  }
  state.code_length = 0;
}

void RunTextCommand() {
  const std::string command(state.command.data(), state.command_length);
  state.gathering_command = false;
  state.command_length = 0;
  auto saved = SaveScreen(1, 1, 80, 25);
  ConsoleClrScr();
  RunExternal(command);
  RestoreScreen(std::move(saved));
}

// A character that is not part of a backtick code.
void OtherChar(std::uint8_t ch, std::string& out) {
  if (state.gathering_command) {
    if (ch == '|') {
      RunTextCommand();
    } else if (state.command_length < kCommandBufferMax) {
      state.command[state.command_length++] = static_cast<char>(ch);
    }
    return;
  }
  if (HandleInfoChar(ch, out)) return;
  switch (ch) {
    case 0x01: {  // Ctrl-A: wait for Enter
      static const std::string kEnter = "\r";
      WaitKeyIn(kEnter);
      break;
    }
    case 0x06:  // Ctrl-F: a caller information code follows
    case 0x0B:  // Ctrl-K: a system information code follows
      StartInfoCode(ch);
      break;
    case 0x07: SendChar(0x07); break;  // Ctrl-G rings the caller's terminal only
    case 0x17: DoorDelay(1000); break;  // Ctrl-W
    case 0x18:  // Ctrl-X: a DOS command up to "|", when the host allows them
      if (door.host_config.text_dos_commands()) {
        state.gathering_command = true;
        state.command_length = 0;
      }
      break;
    case 0x1A: break;  // Ctrl-Z: end-of-file mark
    default: out.push_back(static_cast<char>(ch)); break;
  }
}

void BacktickChar(std::uint8_t ch, std::string& out) {
  const char c = UpCaseChar(static_cast<char>(ch));
  if (!IsCodeChar(c)) {
    // The code ends at once and shows as typed. The character that ended it
    // is then handled as it would be anywhere else, so that a control
    // character after a lone backtick still acts instead of reaching the
    // caller's terminal raw.
    out.append(state.code.data(), state.code_length);
    state.code_length = 0;
    OtherChar(ch, out);
    return;
  }
  // Characters beyond the 10th are dropped; the last one kept then stands
  // for the closing colon.
  if (state.code_length < kCodeBufferMax) state.code[state.code_length++] = static_cast<char>(ch);
  if (state.code_length == 2 && !IsCodeLetter(c)) return FailCode(out);
  if (state.code_length > 2 &&
      !IsArgumentChar(UpCaseChar(state.code[state.code_length - 1]))) {
    return FailCode(out);
  }
  if (ch != ':') return;

  // Complete. The buffer is emptied before acting: the action may write to
  // standard output, which comes back through this interpreter.
  const std::size_t n = state.code_length;
  state.code_length = 0;
  if (n <= 2) return;
  char body[kCodeBufferMax];
  std::copy_n(state.code.data() + 1, n - 2, body);
  ActOnCode(UpCaseChar(body[0]), std::string_view(body + 1, n - 3));
}

}  // namespace

CodeInterpreterState& CodeInterpreter() { return state; }

void ResetCodeInterpreter() { state = CodeInterpreterState{}; }

void InterpretChar(std::uint8_t ch, std::string& out) {
  if (state.code_length > 0 || ch == kBacktick) {
    BacktickChar(ch, out);
  } else {
    OtherChar(ch, out);
  }
}

}  // namespace vorn
