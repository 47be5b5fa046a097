#include "term/encoder.h"

#include <algorithm>
#include <string_view>

#include "console/attribute.h"
#include "console/console.h"
#include "link/fossil.h"
#include "state/door_context.h"
#include "term/avatar_layer.h"
#include "term/display_file.h"
#include "term/node_messages.h"
#include "term/text_device.h"

namespace vorn {

namespace {

struct EncoderState {
  std::uint8_t caller_attribute = 7;
};

EncoderState state;

constexpr char kEsc = 0x1B;

// A terminal command being put together; the longest one here is
// ESC [ 255 ; 255 H (10 bytes).
struct Command {
  char bytes[16];
  int length = 0;

  Command& Put(char c) {
    bytes[length++] = c;
    return *this;
  }
  Command& Number(int v) {
    char digits[4];
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v > 0);
    while (n > 0) Put(digits[--n]);
    return *this;
  }
  void Send() const { SendBytes(reinterpret_cast<const std::uint8_t*>(bytes), length); }
};

void SendAvatar(std::initializer_list<std::uint8_t> bytes) {
  // The caller's AVATAR terminal leaves insert mode on every command.
  SetInsertMode(false);
  SendBytes(bytes.begin(), bytes.size());
}

bool ColourCaller() {
  const CallerTerminal kind = CallerKind();
  return Door().door_started && kind != CallerTerminal::kPlain;
}

constexpr std::string_view kSpaces =
    "                                                                                ";
constexpr std::string_view kBackspaces =
    "\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b"
    "\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b";

// Writes `n` characters of a run of 80 through the output device; the counts
// are worked out before writing, so output that is stopped (and so moves
// nothing) cannot keep a loop going.
void WriteRun(std::string_view run, int n) {
  while (n > 0) {
    const int part = std::min<int>(n, static_cast<int>(run.size()));
    OutWrite(run.substr(0, part));
    n -= part;
  }
}

void SendAnsiColour(std::uint8_t from, std::uint8_t to) {
  bool fg_changed = (from & 0x07) != (to & 0x07);
  bool bg_changed = (from & 0x70) != (to & 0x70);
  bool bold_on = (to & 0x08) && !(from & 0x08);
  bool blink_on = (to & 0x80) && !(from & 0x80);
  const bool bold_off = !(to & 0x08) && (from & 0x08);
  const bool blink_off = !(to & 0x80) && (from & 0x80);
  const std::uint8_t fg = kColourMap[to & 0x07];
  const std::uint8_t bg = kColourMap[(to >> 4) & 0x07];

  Command c;
  c.Put(kEsc).Put('[');
  // ANSI has no "intensity off" or "blink off" that every terminal knows:
  // such a change starts from a reset, and everything that differs from the
  // reset state is then sent again.
  if (bold_off || blink_off) {
    c.Put('0').Put(';');
    fg_changed = fg != 7;
    bg_changed = bg != 0;
    bold_on = (to & 0x08) != 0;
    blink_on = (to & 0x80) != 0;
  }
  if (bold_on) c.Put('1').Put(';');
  if (blink_on) c.Put('5').Put(';');
  if (fg_changed) c.Put('3').Put(static_cast<char>('0' + fg)).Put(';');
  if (bg_changed) c.Put('4').Put(static_cast<char>('0' + bg)).Put(';');
  c.length--;  // the last semicolon
  c.Put('m').Send();
}

void MoveCursorAnsi(int c, int r, int cur_c, int cur_r) {
  Command best;
  best.Put(kEsc).Put('[').Number(r).Put(';').Number(c).Put('H');
  // On equal length the candidate found first wins.
  auto offer = [&best](const Command& candidate) {
    if (candidate.length < best.length) best = candidate;
  };
  if (c == 1) offer(Command{}.Put(kEsc).Put('[').Number(r).Put('H'));
  if (r == 1) offer(Command{}.Put(kEsc).Put('[').Put(';').Number(c).Put('H'));
  if (c == 1 && r == 1) offer(Command{}.Put(kEsc).Put('[').Put('H'));
  if (c == cur_c) {
    const int dr = r - cur_r;
    offer(Command{}.Put(kEsc).Put('[').Number(dr < 0 ? -dr : dr).Put(dr < 0 ? 'A' : 'B'));
  }
  if (r == cur_r) {
    const int dc = c - cur_c;
    offer(Command{}.Put(kEsc).Put('[').Number(dc < 0 ? -dc : dc).Put(dc < 0 ? 'D' : 'C'));
  }
  best.Send();
}

}  // namespace

CallerTerminal CallerKind() {
  if (Door().avatar_enabled) return CallerTerminal::kAvatar;
  if (Door().ansi_enabled) return CallerTerminal::kAnsi;
  return CallerTerminal::kPlain;
}

bool StatusLineShown() {
  const std::uint8_t page = Door().exitinfo.status_line_page();
  return page >= 1 && page <= 9;
}

int LastUsableRow() { return StatusLineShown() ? 23 : 25; }

std::uint8_t CurrentAttribute() { return ConsoleTextAttr(); }
void SetCurrentAttribute(std::uint8_t attr) { ConsoleSetTextAttr(attr); }
std::uint8_t CallerAttribute() { return state.caller_attribute; }
void SetCallerAttribute(std::uint8_t attr) { state.caller_attribute = attr; }

void ResetEncoder() { state = EncoderState{}; }

void SendColour() {
  const std::uint8_t to = CurrentAttribute();
  const std::uint8_t from = state.caller_attribute;
  if (from == to) return;
  switch (CallerKind()) {
    case CallerTerminal::kAvatar:
      if ((from ^ to) == 0x80 && (to & 0x80)) {
        SendAvatar({0x16, 0x02});
      } else {
        SendAvatar({0x16, 0x01, static_cast<std::uint8_t>(to & 0x7F)});
        if (to & 0x80) SendAvatar({0x16, 0x02});
      }
      break;
    case CallerTerminal::kAnsi:
      SendAnsiColour(from, to);
      break;
    case CallerTerminal::kPlain:
      // A plain-text terminal has no colours: it keeps what it had.
      return;
  }
  state.caller_attribute = to;
}

void SetForeground(std::uint8_t colour) {
  const std::uint8_t v =
      colour < 16 ? colour : static_cast<std::uint8_t>((colour & 0x0F) | 0x80);
  SetCurrentAttribute(static_cast<std::uint8_t>((CurrentAttribute() & 0x70) | v));
  if (ColourCaller()) SendColour();
}

void SetBackground(std::uint8_t colour) {
  SetCurrentAttribute(
      static_cast<std::uint8_t>((CurrentAttribute() & 0x8F) | ((colour & 0x07) << 4)));
  if (ColourCaller()) SendColour();
}

void HighIntensityOn() {
  SetCurrentAttribute(static_cast<std::uint8_t>(CurrentAttribute() | 0x08));
  if (ColourCaller()) SendColour();
}

void HighIntensityOff() {
  SetCurrentAttribute(static_cast<std::uint8_t>(CurrentAttribute() & 0xF7));
  if (ColourCaller()) SendColour();
}

void MoveCursor(std::uint8_t column, std::uint8_t row) {
  // Column and row count from 1. A 0 is taken as 1 on both sides, as ANSI
  // terminals read a 0 in a cursor command: the caller's cursor and the local
  // one stay together (the local console would ignore a 0 while the caller's
  // terminal moved).
  int c = std::clamp<int>(column, 1, 80);
  int r = std::clamp<int>(row, 1, 25);
  if (!Door().door_started) {
    ConsoleGotoXY(c, r);
    return;
  }
  if (StatusLineShown()) r = std::min(r, 23);
  const int cur_c = ConsoleWhereX();
  const int cur_r = ConsoleWhereY();
  if (c == cur_c && r == cur_r) return;

  switch (CallerKind()) {
    case CallerTerminal::kAvatar:
      if (c == cur_c && r == cur_r + 1) {
        SendAvatar({0x16, 0x04});
      } else if (c == cur_c && r == cur_r - 1) {
        SendAvatar({0x16, 0x03});
      } else if (r == cur_r && c == cur_c + 1) {
        SendAvatar({0x16, 0x06});
      } else if (r == cur_r && c == cur_c - 1) {
        SendAvatar({0x16, 0x05});
      } else {
        SendAvatar({0x16, 0x08, static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(c)});
      }
      ConsoleGotoXY(c, r);
      break;
    case CallerTerminal::kAnsi:
      MoveCursorAnsi(c, r, cur_c, cur_r);
      ConsoleGotoXY(c, r);
      break;
    case CallerTerminal::kPlain:
      // Imitated with line ends, spaces and backspaces through the output
      // device, so that the local cursor follows; a row above stays as it is.
      for (int i = cur_r; i < r; ++i) OutWrite("\r\n");
      {
        const int now_c = ConsoleWhereX();
        if (now_c < c) WriteRun(kSpaces, c - now_c);
        if (now_c > c) WriteRun(kBackspaces, now_c - c);
      }
      break;
  }
}

void ClearScreen() {
  if (!Door().door_started) {
    ConsoleClrScr();
    return;
  }
  OutWrite("");
  OutWrite(":\b \b");
  SetCurrentAttribute(3);
  SetCallerAttribute(3);
  ConsoleClrScr();
  if (CallerKind() == CallerTerminal::kAnsi) {
    static constexpr char kClear[] = "\x1b[0;36m\x1b[2J\x1b[H";
    SendBytes(reinterpret_cast<const std::uint8_t*>(kClear), sizeof kClear - 1);
  } else {
    SendAvatar({0x16, 0x01, 0x03, 0x0C});
  }
  ShowNodeMessages();
}

void ClearToEndOfLine() {
  ConsoleClrEol();
  if (!Door().door_started) return;
  switch (CallerKind()) {
    case CallerTerminal::kAvatar:
      SendAvatar({0x16, 0x07});
      break;
    case CallerTerminal::kAnsi: {
      static constexpr std::uint8_t kEraseLine[] = {0x1B, '[', 'K'};
      SendBytes(kEraseLine, sizeof kEraseLine);
      break;
    }
    case CallerTerminal::kPlain:
      WriteRun(kSpaces, 80 - ConsoleWhereX());
      break;
  }
}

void DrawRun(std::uint8_t ch, std::uint8_t count) {
  if (CallerKind() == CallerTerminal::kAvatar && count > 2) {
    const char command[3] = {0x19, static_cast<char>(ch), static_cast<char>(count)};
    OutWrite(std::string_view(command, 3));
    return;
  }
  char run[255];
  std::fill_n(run, count, static_cast<char>(ch));
  OutWrite(std::string_view(run, count));
}

}  // namespace vorn
