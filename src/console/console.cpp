#include "console/console.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace vorn {

namespace {

ConsoleState& State() {
  static ConsoleState s;
  return s;
}

bool WindowValid(const ConsoleState& c) {
  return c.win_left >= 1 && c.win_left <= c.win_right && c.win_right <= kScreenColumns &&
         c.win_top >= 1 && c.win_top <= c.win_bottom && c.win_bottom <= kScreenRows;
}

[[maybe_unused]] bool CursorInWindow(const ConsoleState& c) {
  return c.cur_col >= c.win_left - 1 && c.cur_col <= c.win_right - 1 &&
         c.cur_row >= c.win_top - 1 && c.cur_row <= c.win_bottom - 1;
}

// The one place that clamps. Every operation runs it on entry and on exit:
// the operations keep the cursor inside a valid window by construction, so a
// broken invariant is a fault (caught in debug builds); a release build puts
// the state right rather than write outside the screen.
ConsoleState& Settle() {
  ConsoleState& c = State();
  assert(WindowValid(c) && "console window outside the screen");
  assert(CursorInWindow(c) && "console cursor outside the window");
  if (!WindowValid(c)) {
    c.win_left = 1;
    c.win_top = 1;
    c.win_right = kScreenColumns;
    c.win_bottom = kScreenRows;
  }
  c.cur_col = std::clamp(c.cur_col, c.win_left - 1, c.win_right - 1);
  c.cur_row = std::clamp(c.cur_row, c.win_top - 1, c.win_bottom - 1);
  return c;
}

// Fills columns [left, right] (0-based, inclusive) of a row with blanks.
// Every scroll at the window's bottom blanks a row: the attribute is read
// once, so that the stores need not reread it.
void BlankRow(ConsoleState& c, int row, int left, int right) {
  const std::uint8_t attr = c.text_attr;
  std::uint8_t* cell = &c.screen.bytes[row * 160 + left * 2];
  for (int k = 0; k <= right - left; ++k) {
    cell[2 * k] = ' ';
    cell[2 * k + 1] = attr;
  }
}

// A rectangle of cells, 0-based and inclusive; empty when it holds no cell.
struct Cells {
  int left, top, right, bottom;
  bool Empty() const { return left > right || top > bottom; }
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
};

// Moves the rectangle's rows n rows up (or down), 1 <= n <= its height; the
// rows that open become blank.
void ScrollCells(ConsoleState& c, const Cells& r, int n, bool up) {
  const std::size_t bytes = static_cast<std::size_t>(r.Width()) * 2;
  if (r.Width() == kScreenColumns) {
    // Whole rows lie one after the other: the rows that stay move in one
    // piece (a line feed at the window's bottom does this for every line of
    // a long display).
    const std::size_t kept = static_cast<std::size_t>(r.Height() - n) * bytes;
    std::uint8_t* top = &c.screen.bytes[r.top * 160];
    if (up) {
      std::memmove(top, top + n * 160, kept);
      for (int row = r.bottom - n + 1; row <= r.bottom; ++row) BlankRow(c, row, r.left, r.right);
    } else {
      std::memmove(top + n * 160, top, kept);
      for (int row = r.top; row < r.top + n; ++row) BlankRow(c, row, r.left, r.right);
    }
    return;
  }
  auto move_row = [&](int from, int to) {
    std::memmove(&c.screen.bytes[to * 160 + r.left * 2], &c.screen.bytes[from * 160 + r.left * 2],
                 bytes);
  };
  if (up) {
    for (int row = r.top; row + n <= r.bottom; ++row) move_row(row + n, row);
    for (int row = r.bottom - n + 1; row <= r.bottom; ++row) BlankRow(c, row, r.left, r.right);
  } else {
    for (int row = r.bottom; row - n >= r.top; --row) move_row(row - n, row);
    for (int row = r.top; row < r.top + n; ++row) BlankRow(c, row, r.left, r.right);
  }
}

// The window's columns of rows [top, bottom] (0-based).
Cells WindowRows(const ConsoleState& c, int top, int bottom) {
  return {c.win_left - 1, top, c.win_right - 1, bottom};
}

// Moves the window's rows [top, bottom] (0-based) up one; `bottom` becomes blank.
void ScrollRowsUp(ConsoleState& c, int top, int bottom) {
  ScrollCells(c, WindowRows(c, top, bottom), 1, true);
}

// Moves the window's rows [top, bottom] down one; `top` becomes blank.
void ScrollRowsDown(ConsoleState& c, int top, int bottom) {
  ScrollCells(c, WindowRows(c, top, bottom), 1, false);
}

void LineFeed(ConsoleState& c) {
  if (c.cur_row < c.win_bottom - 1) {
    ++c.cur_row;
  } else {
    ScrollRowsUp(c, c.win_top - 1, c.win_bottom - 1);
  }
}

// The characters the console acts on rather than shows.
bool IsLineControl(std::uint8_t ch) { return ch == 0x0D || ch == 0x0A || ch == 0x08 || ch == 0x07; }

// Writes `n` characters of `text` in the text attribute into `row` from
// `col` on (0-based), all of them inside the row.
void WriteCells(ConsoleState& c, int row, int col, const char* text, std::size_t n) {
  std::uint8_t* cell = &c.screen.bytes[row * 160 + col * 2];
  for (std::size_t k = 0; k < n; ++k) {
    cell[2 * k] = static_cast<std::uint8_t>(text[k]);
    cell[2 * k + 1] = c.text_attr;
  }
}

// A character was put in the last column and another one comes: the cursor
// goes to the start of the next row, the window scrolling at its last row.
void Wrap(ConsoleState& c) {
  c.wrap_pending = false;
  c.cur_col = c.win_left - 1;
  LineFeed(c);
}

// The cursor after a character put at it: one column on, or, in the window's
// last column, where it is until the next character comes.
void Advance(ConsoleState& c) {
  if (c.cur_col < c.win_right - 1) {
    ++c.cur_col;
  } else {
    c.wrap_pending = true;
  }
}

void Put(ConsoleState& c, std::uint8_t ch) {
  switch (ch) {
    case 0x0D:
      c.wrap_pending = false;
      c.cur_col = c.win_left - 1;
      break;
    case 0x0A:
      c.wrap_pending = false;
      LineFeed(c);
      break;
    case 0x08:
      // From the last column with the wrap pending, one column left of it,
      // as on the terminals that defer the wrap.
      c.wrap_pending = false;
      if (c.cur_col > c.win_left - 1) --c.cur_col;
      break;
    case 0x07:
      ++c.pending_bells;
      break;
    default:
      if (c.wrap_pending) Wrap(c);
      c.screen.Char(c.cur_row, c.cur_col) = ch;
      c.screen.Attr(c.cur_row, c.cur_col) = c.text_attr;
      Advance(c);
      break;
  }
}

}  // namespace

const ConsoleState& Console() { return State(); }
ConsoleState& ConsoleForTests() { return State(); }

void ResetConsole() { State() = ConsoleState{}; }

void ConsoleGotoXY(int x, int y) {
  ConsoleState& c = Settle();
  const int width = c.win_right - c.win_left + 1;
  const int height = c.win_bottom - c.win_top + 1;
  if (x < 1 || x > width || y < 1 || y > height) return;
  c.cur_col = c.win_left - 1 + x - 1;
  c.cur_row = c.win_top - 1 + y - 1;
  c.wrap_pending = false;
  c.dirty = true;
  Settle();
}

// The cursor's position is read on the per-byte path of the local renderer:
// the reads change nothing, so they only check the invariant (in debug
// builds) that every operation's Settle keeps.
int ConsoleWhereX() {
  const ConsoleState& c = Console();
  assert(WindowValid(c) && CursorInWindow(c));
  return c.cur_col - (c.win_left - 1) + 1;
}

int ConsoleWhereY() {
  const ConsoleState& c = Console();
  assert(WindowValid(c) && CursorInWindow(c));
  return c.cur_row - (c.win_top - 1) + 1;
}

void ConsoleWindow(int left, int top, int right, int bottom) {
  ConsoleState& c = Settle();
  if (left < 1 || left > right || right > kScreenColumns || top < 1 || top > bottom ||
      bottom > kScreenRows) {
    return;
  }
  c.win_left = left;
  c.win_top = top;
  c.win_right = right;
  c.win_bottom = bottom;
  c.cur_col = left - 1;
  c.cur_row = top - 1;
  c.wrap_pending = false;
  c.dirty = true;
  Settle();
}

std::uint8_t ConsoleTextAttr() { return Console().text_attr; }
void ConsoleSetTextAttr(std::uint8_t attr) { State().text_attr = attr; }

void ConsoleClrScr() {
  ConsoleState& c = Settle();
  for (int row = c.win_top - 1; row <= c.win_bottom - 1; ++row) {
    BlankRow(c, row, c.win_left - 1, c.win_right - 1);
  }
  c.cur_col = c.win_left - 1;
  c.cur_row = c.win_top - 1;
  c.wrap_pending = false;
  c.dirty = true;
  Settle();
}

void ConsoleClrEol() {
  ConsoleState& c = Settle();
  BlankRow(c, c.cur_row, c.cur_col, c.win_right - 1);
  c.wrap_pending = false;
  c.dirty = true;
  Settle();
}

void ConsoleInsLine() {
  ConsoleState& c = Settle();
  ScrollRowsDown(c, c.cur_row, c.win_bottom - 1);
  c.wrap_pending = false;
  c.dirty = true;
  Settle();
}

void ConsoleDelLine() {
  ConsoleState& c = Settle();
  ScrollRowsUp(c, c.cur_row, c.win_bottom - 1);
  c.wrap_pending = false;
  c.dirty = true;
  Settle();
}

void ConsoleWriteChar(std::uint8_t ch) {
  ConsoleState& c = Settle();
  Put(c, ch);
  c.dirty = true;
  Settle();
}

void ConsoleWrite(const char* text, std::size_t n) {
  ConsoleState& c = Settle();
  if (n == 0) return;
  // Long output passes here: the characters up to the window's right edge
  // that are no line control go into the row in one run; the rest one by
  // one, as Put does them.
  std::size_t i = 0;
  while (i < n) {
    if (c.wrap_pending || IsLineControl(static_cast<std::uint8_t>(text[i]))) {
      Put(c, static_cast<std::uint8_t>(text[i++]));
      continue;
    }
    const std::size_t room = static_cast<std::size_t>(c.win_right - c.cur_col);
    std::size_t run = 1;
    while (run < room && i + run < n && !IsLineControl(static_cast<std::uint8_t>(text[i + run]))) {
      ++run;
    }
    WriteCells(c, c.cur_row, c.cur_col, text + i, run);
    i += run;
    c.cur_col += static_cast<int>(run) - 1;
    Advance(c);
  }
  c.dirty = true;
  Settle();
}

void ConsoleScrollUp() {
  ConsoleState& c = Settle();
  ScrollRowsUp(c, c.win_top - 1, c.win_bottom - 1);
  c.dirty = true;
  Settle();
}

void ConsoleInsertChar() {
  ConsoleState& c = Settle();
  std::uint8_t* row = &c.screen.bytes[c.cur_row * 160];
  const int from = c.cur_col;
  std::memmove(row + (from + 1) * 2, row + from * 2,
               static_cast<std::size_t>(kScreenColumns - 1 - from) * 2);
  row[from * 2] = ' ';
  row[from * 2 + 1] = c.text_attr;
  c.dirty = true;
  Settle();
}

void ConsoleDeleteChar(std::uint8_t fill_attr) {
  ConsoleState& c = Settle();
  std::uint8_t* row = &c.screen.bytes[c.cur_row * 160];
  const int from = c.cur_col;
  std::memmove(row + from * 2, row + (from + 1) * 2,
               static_cast<std::size_t>(kScreenColumns - 1 - from) * 2);
  row[(kScreenColumns - 1) * 2] = ' ';
  row[(kScreenColumns - 1) * 2 + 1] = fill_attr;
  c.dirty = true;
  Settle();
}

namespace {

// The rectangle (1-based) as the 0-based cells it holds on the screen.
Cells CutToScreen(int left, int top, int right, int bottom) {
  return {std::max(left, 1) - 1, std::max(top, 1) - 1, std::min(right, kScreenColumns) - 1,
          std::min(bottom, kScreenRows) - 1};
}

}  // namespace

void ConsoleFillRect(int left, int top, int right, int bottom, std::uint8_t ch,
                     std::uint8_t attr) {
  ConsoleState& c = Settle();
  const Cells r = CutToScreen(left, top, right, bottom);
  if (r.Empty()) return;
  for (int row = r.top; row <= r.bottom; ++row) {
    for (int col = r.left; col <= r.right; ++col) {
      c.screen.Char(row, col) = ch;
      c.screen.Attr(row, col) = attr;
    }
  }
  c.dirty = true;
  Settle();
}

void ConsoleScrollRect(int left, int top, int right, int bottom, int lines, bool up) {
  ConsoleState& c = Settle();
  const Cells r = CutToScreen(left, top, right, bottom);
  if (r.Empty() || lines <= 0) return;
  // Scrolling by the height or more leaves the rectangle blank.
  ScrollCells(c, r, std::min(lines, r.Height()), up);
  c.dirty = true;
  Settle();
}

void ConsolePutText(int x, int y, const char* text, std::size_t n) {
  ConsoleState& c = Settle();
  if (x < 1 || x > kScreenColumns || y < 1 || y > kScreenRows) return;
  const std::size_t room = static_cast<std::size_t>(kScreenColumns - x + 1);
  n = std::min(n, room);
  if (n == 0) return;
  WriteCells(c, y - 1, x - 1, text, n);
  c.dirty = true;
  Settle();
}

void ConsoleCopyRect(int left, int top, int right, int bottom, std::uint8_t* cells) {
  const ConsoleState& c = Console();
  const Cells r = CutToScreen(left, top, right, bottom);
  if (r.Empty()) return;
  const std::size_t bytes = static_cast<std::size_t>(r.Width()) * 2;
  for (int row = r.top; row <= r.bottom; ++row) {
    std::memcpy(cells + (row - r.top) * bytes, &c.screen.bytes[row * 160 + r.left * 2], bytes);
  }
}

void ConsoleRestoreRect(int left, int top, int right, int bottom, const std::uint8_t* cells) {
  ConsoleState& c = Settle();
  const Cells r = CutToScreen(left, top, right, bottom);
  if (r.Empty()) return;
  const std::size_t bytes = static_cast<std::size_t>(r.Width()) * 2;
  for (int row = r.top; row <= r.bottom; ++row) {
    std::memcpy(&c.screen.bytes[row * 160 + r.left * 2], cells + (row - r.top) * bytes, bytes);
  }
  c.dirty = true;
  Settle();
}

bool ConsoleChanged() { return Console().dirty; }
void ConsoleChangesShown() { State().dirty = false; }

int ConsoleTakeBells() {
  const int bells = State().pending_bells;
  State().pending_bells = 0;
  return bells;
}

}  // namespace vorn
