// The code interpreter: the pipeline stage between the AVATAR layer and the
// caller's line. Backtick codes become colour, cursor and clear operations;
// control characters act; Ctrl-F and Ctrl-K hand over to the information
// codes; everything else is passed on.
#include "term/code_interpreter.h"

#include <algorithm>
#include <string_view>

#include "console/console.h"
#include "input/delay.h"
#include "input/key_input.h"
#include "link/fossil.h"
#include "state/door_context.h"
#include "term/encoder.h"
#include "term/info_codes.h"
#include "term/pipeline_bytes.h"
#include "term/text_device.h"
#include "util/numbers.h"
#include "util/strings.h"

namespace vorn {

namespace {

CodeInterpreterState state;

constexpr char kBacktick = '`';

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

void RunTextCommand() {
  const std::string command(state.command.data(), state.command_length);
  state.gathering_command = false;
  state.command_length = 0;
  if (Door().text_command_hook != nullptr) Door().text_command_hook(command);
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
  if (state.info_code_open) {
    if (HandleInfoChar(ch, out)) return;
    // Nothing was pending or gathering: until the next Ctrl-F or Ctrl-K
    // nothing can be.
    state.info_code_open = false;
  }
  switch (PipelineByteKind(ch)) {
    case PipelineByte::kWaitForEnter: {
      static const std::string kEnter = "\r";
      WaitKeyIn(kEnter);
      break;
    }
    case PipelineByte::kInfoCode:  // Ctrl-F a caller's, Ctrl-K a system information code
      StartInfoCode(ch);
      state.info_code_open = true;
      break;
    case PipelineByte::kBell: SendChar(0x07); break;
    case PipelineByte::kWaitASecond: DoorDelay(1000); break;
    case PipelineByte::kDosCommand:
      if (Door().host_config.text_dos_commands()) {
        state.gathering_command = true;
        state.command_length = 0;
      }
      break;
    case PipelineByte::kEndOfFile: break;
    // Text, and what the caller's line and the local renderer act on.
    case PipelineByte::kText:
    case PipelineByte::kLineControl:
    case PipelineByte::kAvatarCommand:
    case PipelineByte::kEscape:
    case PipelineByte::kCodeStart:
      out.push_back(static_cast<char>(ch));
      break;
  }
}

void BacktickChar(std::uint8_t ch, std::string& out) {
  CodeBuffer& code = state.code;
  switch (FeedCode(code, ch)) {
    case CodeStep::kGathering:
      return;
    case CodeStep::kBroken:
      // Shown as typed; a doubled backtick shows one backtick.
      out.append(code.chars.data(), BrokenCodeShows(code));
      code.length = 0;
      return;
    case CodeStep::kEndedBy:
      // The character that ended the code is handled as it would be
      // anywhere else, so that a control character after a lone backtick
      // still acts instead of reaching the caller's terminal raw; what the
      // code held is shown first.
      PassOn(std::string_view(code.chars.data(), code.length));
      code.length = 0;
      OtherChar(ch, out);
      return;
    case CodeStep::kComplete:
      break;
  }
  // The buffer is emptied before acting: the action may write to standard
  // output, which comes back through this interpreter.
  const std::size_t n = code.length;
  code.length = 0;
  if (n <= 2) return;
  char body[kCodeBufferMax];
  std::copy_n(code.chars.data() + 1, n - 2, body);
  ActOnCode(UpCaseChar(body[0]), std::string_view(body + 1, n - 3));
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

const CodeInterpreterState& CodeInterpreter() { return state; }
CodeInterpreterState& CodeInterpreterForTests() { return state; }

void ResetCodeInterpreter() { state = CodeInterpreterState{}; }

bool InterpreterPassesPlainText() {
  return state.code.length == 0 && !state.gathering_command && !state.info_code_open;
}

void InterpretChar(std::uint8_t ch, std::string& out) {
  if (state.code.length > 0 || ch == kBacktick) {
    BacktickChar(ch, out);
  } else {
    OtherChar(ch, out);
  }
}

}  // namespace vorn
