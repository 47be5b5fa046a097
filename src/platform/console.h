// The PC console operations on the screen buffer, as the PC's text console
// behaved: a text window, a cursor relative to that window, a text attribute,
// clearing, line insert and delete, and character output with CR, LF, BS and
// BEL acting, wrap at the right edge and scroll at the bottom of the window.
//
// Coordinates passed in and out are 1-based. Cursor positions are relative to
// the window, like the PC console's; window bounds are absolute screen
// coordinates. The console clamps in one place: after every operation the
// cursor is inside the window (checked in debug builds).
#pragma once

#include <cstdint>

#include "platform/screen.h"

namespace vorn {

struct ConsoleState {
  ScreenBuffer screen;
  // Window, absolute, 1-based, inclusive.
  int win_left = 1, win_top = 1, win_right = 80, win_bottom = 25;
  // Cursor, absolute, 0-based screen position (kept absolute internally).
  int cur_col = 0, cur_row = 0;
  std::uint8_t text_attr = 7;
  // Set whenever a cell or the cursor changes; the terminal renderer clears it.
  bool dirty = true;
  // Bells rung since the renderer last looked.
  int pending_bells = 0;
};

ConsoleState& Console();
void ResetConsole();

// Cursor, window-relative, 1-based. A position outside the window is ignored.
void ConsoleGotoXY(int x, int y);
int ConsoleWhereX();
int ConsoleWhereY();

// Sets the window (absolute, 1-based); an invalid rectangle is ignored. The
// cursor goes to the window's top left corner.
void ConsoleWindow(int left, int top, int right, int bottom);

std::uint8_t ConsoleTextAttr();
void ConsoleSetTextAttr(std::uint8_t attr);

void ConsoleClrScr();   // window filled with blanks in the text attribute, cursor home
void ConsoleClrEol();   // cursor to the window's right edge
void ConsoleInsLine();  // blank line at the cursor's row, lines below move down
void ConsoleDelLine();  // the cursor's row removed, lines below move up

// Writes one character: CR to column 1, LF one row down (scrolling at the
// window's last row), BS one column left unless at the window's left edge, BEL
// rings the local bell; everything else is put at the cursor in the text
// attribute, the cursor advancing, wrapping at the right edge.
void ConsoleWriteChar(std::uint8_t ch);
void ConsoleWrite(const char* text, std::size_t n);

// Scrolls the window's lines up by one (the last becomes blank).
void ConsoleScrollUp();

}  // namespace vorn
