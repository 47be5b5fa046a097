#include "platform/tty_display.h"

#include <algorithm>
#include <cstring>

#include "console/attribute.h"
#include "console/console.h"
#include "platform/signals.h"
#include "util/cp437.h"

namespace vorn {

namespace {

void AppendNumber(std::string& out, int n) {
  char buf[12];
  int len = 0;
  do {
    buf[len++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  while (len > 0) out += buf[--len];
}

}  // namespace

TtyDisplay::TtyDisplay(std::shared_ptr<TtyTerminal> term, MicrosFn now)
    : term_(std::move(term)), now_(now) {
  out_.reserve(16384);
  WatchWindowSize();
  Resume();
}

TtyDisplay::~TtyDisplay() { Suspend(); }

void TtyDisplay::Suspend() {
  if (!term_->taken) return;
  GiveBackTerminal(*term_);
  shown_valid_ = false;
}

void TtyDisplay::Resume() {
  if (!TakeTerminal(*term_)) return;
  QuerySize();
  shown_valid_ = false;
  cursor_on_ = false;  // taking the terminal hid it
  // The whole screen is drawn anew: nothing is taken as shown.
  Refresh(true);
}

void TtyDisplay::PrintAfterEnd(const std::string& text) {
  // On the terminal's own screen, the door's alternate one given up with the
  // terminal; standard error when the terminal has gone.
  if (term_->taken || term_->gone) {
    Display::PrintAfterEnd(text);
    return;
  }
  const std::string shown = Cp437ToUtf8Text(text);
  WriteTerminal(*term_, shown.data(), shown.size());
}

void TtyDisplay::QuerySize() {
  int rows = 0, cols = 0;
  if (TerminalSize(*term_, rows, cols)) {
    rows_ = rows;
    cols_ = cols;
  } else {
    rows_ = kScreenRows;
    cols_ = kScreenColumns;
  }
}

void TtyDisplay::Refresh(bool force) {
  // On the per-byte key poll path: a flag test when nothing changed.
  if (!ConsoleChanged() && !force && shown_valid_ && term_->retaken == retaken_seen_) {
    if (!TakeWindowResized()) return;
    shown_valid_ = false;
  }
  // The door's modes were put back after another program had the terminal:
  // what it shows is not known, so all of it is drawn again.
  if (term_->retaken != retaken_seen_) {
    retaken_seen_ = term_->retaken;
    shown_valid_ = false;
    cursor_on_ = false;
  }
  if (!term_->taken || term_->gone) return;
  // A clock read, no system call: frames come at most every 20 ms, the
  // changes in between are kept for the next one (the console stays dirty).
  const std::uint64_t now = now_();
  if (!force && FrameWaitLeft(now) > 0) return;
  if (TakeWindowResized()) shown_valid_ = false;
  if (!shown_valid_) QuerySize();
  last_frame_ = now;
  framed_ = true;
  ConsoleChangesShown();
  Frame();
}

std::uint64_t TtyDisplay::NextFrameInUs() {
  // Changes the frame limit held back go out when it allows the next frame.
  if (!ConsoleChanged() || !term_->taken || term_->gone) return kNoWake;
  return FrameWaitLeft(now_());
}

std::uint64_t TtyDisplay::FrameWaitLeft(std::uint64_t now) const {
  if (!framed_) return 0;
  const std::uint64_t since = now - last_frame_;
  return since >= kFrameInterval ? 0 : kFrameInterval - since;
}

void TtyDisplay::MoveTo(int row, int col) {
  if (row == row_ && col == col_) return;
  out_ += "\x1b[";
  AppendNumber(out_, row + 1);
  out_ += ';';
  AppendNumber(out_, col + 1);
  out_ += 'H';
  row_ = row;
  col_ = col;
}

void TtyDisplay::SetAttr(std::uint8_t attr) {
  if (attr == attr_) return;
  // Whole state each time: reset, foreground (90-97 for the bright colours
  // rather than bold, which some terminals show as a heavier font), background,
  // blink.
  const int fg = kColourMap[attr & kForegroundMask] + ((attr & kBright) ? 90 : 30);
  const int bg = kColourMap[Background(attr)] + 40;
  out_ += "\x1b[0;";
  AppendNumber(out_, fg);
  out_ += ';';
  AppendNumber(out_, bg);
  if (attr & kBlink) out_ += ";5";
  out_ += 'm';
  attr_ = attr;
}

void TtyDisplay::ShowCursor(bool on) {
  if (on == cursor_on_) return;
  out_ += on ? "\x1b[?25h" : "\x1b[?25l";
  cursor_on_ = on;
}

void TtyDisplay::Frame() {
  const ConsoleState& c = Console();
  const ScreenBuffer& now = c.screen;
  out_.clear();
  if (!shown_valid_) {
    // Repaint: the parts of a larger terminal outside 80 x 25 stay blank.
    out_ += "\x1b[0m\x1b[H\x1b[2J";
    attr_ = -1;
    row_ = 0;
    col_ = 0;
  }
  const int rows = std::min(rows_, kScreenRows);
  const int cols = std::min(cols_, kScreenColumns);
  for (int r = 0; r < rows; ++r) {
    const std::uint8_t* row_now = &now.bytes[r * 160];
    if (shown_valid_ && std::memcmp(row_now, &shown_.bytes[r * 160], 160) == 0) continue;
    for (int col = 0; col < cols; ++col) {
      const std::uint8_t ch = row_now[col * 2];
      const std::uint8_t attr = row_now[col * 2 + 1];
      if (shown_valid_ && ch == shown_.Char(r, col) && attr == shown_.Attr(r, col)) continue;
      ShowCursor(false);
      MoveTo(r, col);
      SetAttr(attr);
      const Utf8Glyph& g = Cp437Glyph(ch);
      out_.append(g.bytes, g.len);
      // Without automatic wrap the cursor stays in the last column.
      if (col + 1 < cols_) ++col_;
    }
  }
  shown_ = now;
  shown_valid_ = true;

  for (int bells = ConsoleTakeBells(); bells > 0; --bells) out_ += '\a';

  if (c.cur_row < rows && c.cur_col < cols) {
    MoveTo(c.cur_row, c.cur_col);
    ShowCursor(true);
  } else {
    ShowCursor(false);
  }
  if (!out_.empty()) WriteTerminal(*term_, out_.data(), out_.size());
}

}  // namespace vorn
