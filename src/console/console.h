// The PC console operations on the screen buffer, as the PC's text console
// behaved: a text window, a cursor relative to that window, a text attribute,
// clearing, line insert and delete, and character output with CR, LF, BS and
// BEL acting, wrap at the right edge and scroll at the bottom of the window.
//
// The wrap at the right edge comes as a caller's terminal makes it, since
// this screen shows what the caller sees: a character put in the window's
// last column leaves the cursor there, and the line ends only when the next
// character comes (xterm, libvterm, PuTTY, VTE and the other terminals of
// today; a DOS terminal and SyncTERM wrap at once). A CR, LF, BS, cursor
// move, clear or line insert or delete in between takes the wrap back, as
// on xterm, so that a line of 80 characters and its CR LF make one row, not
// two, and the window scrolls only when a character is put below its last
// row.
//
// Coordinates passed in and out are 1-based. Cursor positions are relative to
// the window, like the PC console's; window bounds are absolute screen
// coordinates. The console clamps in one place: after every operation the
// cursor is inside the window (checked in debug builds).
//
// The console owns the cells: everything above it changes the screen only
// through these operations, and only they mark it changed for the renderer.
#pragma once

#include <cstdint>

#include "console/screen.h"

namespace vorn {

struct ConsoleState {
  ScreenBuffer screen;
  // Window, absolute, 1-based, inclusive.
  int win_left = 1, win_top = 1, win_right = 80, win_bottom = 25;
  // Cursor, absolute, 0-based screen position (kept absolute internally).
  int cur_col = 0, cur_row = 0;
  // A character was put in the window's last column: the next character
  // goes to the start of the next row (see above). Every operation that
  // places the cursor ends it.
  bool wrap_pending = false;
  std::uint8_t text_attr = 7;
  // Set whenever a cell or the cursor changes; the terminal renderer clears it.
  bool dirty = true;
  // Bells rung since the renderer last looked.
  int pending_bells = 0;
};

// The console's state, to read. Code above the console changes it only
// through the operations below.
const ConsoleState& Console();
void ResetConsole();
// The same state to change directly: for tests that set up a screen, and
// benchmarks; the door itself never uses it.
ConsoleState& ConsoleForTests();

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
// attribute, the cursor advancing; in the last column it stays, and the next
// character goes to the start of the next row (scrolling at the last row).
void ConsoleWriteChar(std::uint8_t ch);
void ConsoleWrite(const char* text, std::size_t n);

// Scrolls the window's lines up by one (the last becomes blank).
void ConsoleScrollUp();

// Character insert and delete at the cursor, on the cursor's screen row. Insert
// moves the cells from the cursor to column 80 one to the right (column 80's
// content is lost) and blanks the cursor's cell in the text attribute; delete
// moves the cells after the cursor one to the left and blanks column 80 in
// `fill_attr`. The cursor stays.
void ConsoleInsertChar();
void ConsoleDeleteChar(std::uint8_t fill_attr);

// Rectangles are absolute screen coordinates, 1-based and inclusive, like the
// window's bounds. A rectangle is cut to the screen; one whose corners are the
// wrong way round holds no cell. The window and the cursor stay.

// Every cell of the rectangle becomes `ch` in `attr`.
void ConsoleFillRect(int left, int top, int right, int bottom, std::uint8_t ch,
                     std::uint8_t attr);
// Moves the rectangle's rows `lines` rows up (or down); the rows that open
// become blank in the text attribute. `lines` at or above the rectangle's
// height blanks it all.
void ConsoleScrollRect(int left, int top, int right, int bottom, int lines, bool up);
// Puts n characters at column x, row y in the text attribute, cut at the
// screen's right edge (a position outside the screen puts nothing).
void ConsolePutText(int x, int y, const char* text, std::size_t n);
// Copies the rectangle's cells, row by row, two bytes each (character,
// attribute), into `cells`; and puts such a copy back. `cells` holds
// (right - left + 1) * (bottom - top + 1) * 2 bytes of the rectangle as cut
// to the screen.
void ConsoleCopyRect(int left, int top, int right, int bottom, std::uint8_t* cells);
void ConsoleRestoreRect(int left, int top, int right, int bottom, const std::uint8_t* cells);

// The renderer's side of the change mark: whether a cell, the cursor or a
// bell changed since the renderer last showed the screen, and that it has
// shown it now.
bool ConsoleChanged();
void ConsoleChangesShown();
// The bells rung since the renderer last took them.
int ConsoleTakeBells();

}  // namespace vorn
