// The caller's terminal played by libvterm, an independent terminal
// emulator, on the bytes the caller received: a BBS terminal that shows
// CP437 (every byte but the few it acts on is a PC glyph), or a UTF-8
// terminal (the door has translated). Its screen reads as cells as a PC
// screen holds them, to compare with the sysop's screen cell for cell.
//
// Where callers' terminals agree with each other and libvterm does not, the
// adapter gives libvterm their behaviour:
// - A character after one in column 80 goes to the next row on every one of
//   them, but libvterm keeps that wrap pending across a line feed at the
//   bottom row and a cursor move or clear that goes nowhere, where xterm,
//   VTE and PuTTY drop it. Before such a control the adapter moves
//   libvterm's cursor off column 80 and back, which drops it there too.
// - A CP437 BBS terminal (SyncTERM, the DOS terminals on ANSI.SYS) shows the
//   PC picture of every control byte but NUL, BEL, BS, HT, LF, FF, CR and
//   ESC; libvterm shows nothing for them. The adapter gives it the picture.
// And where the local screen keeps the behaviour of the PC's ANSI.SYS that
// BBS terminals share and libvterm lacks:
// - ESC [ 2 J homes the cursor; the adapter sends ESC [ H after it.
// - ESC [ s and ESC [ u keep and restore the cursor position; the adapter
//   keeps the position itself and restores it with ESC [ row ; column H.
#pragma once

#include <vterm.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "support/tmux_screen.h"

namespace vorn::test {

class CallerScreen {
 public:
  explicit CallerScreen(bool utf8);
  ~CallerScreen();
  CallerScreen(const CallerScreen&) = delete;
  CallerScreen& operator=(const CallerScreen&) = delete;

  void Receive(std::string_view bytes);

  VTermPos Cursor() const;
  // The screen as cells: the character shown and the PC attribute of its
  // colours (bold is the intensity bit, reverse video swaps the colours).
  TerminalScreen Screen() const;

  // The terminal's answers (to a cursor position request), taken.
  std::string TakeAnswer();

 private:
  void Raw(std::string_view s);
  void Byte(std::uint8_t b);
  void DropPendingWrap();

  bool utf8_;
  enum class Mode { kText, kEscape, kSequence } mode_ = Mode::kText;
  std::string params_;
  VTermPos saved_{0, 0};
  std::string answer_;
  VTerm* vt_;
  VTermScreen* screen_;
  VTermState* state_;
};

// The door's local screen as the same cells.
TerminalScreen LocalScreen();

}  // namespace vorn::test
