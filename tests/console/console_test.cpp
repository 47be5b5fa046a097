// The PC text console on the screen buffer: each row of a table runs a few
// operations on a screen whose rows are filled with distinct letters, and
// compares the whole screen and the cursor with the expected picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "console/console.h"
#include "support/test_name.h"

namespace vorn {
namespace {

// Table rows are pairs of callbacks: one drives the console through its public functions, the
// other paints the same effect by hand on a plain buffer, and CheckCase compares the two. The
// table runs twice, with text written whole and then byte by byte. Separate tests follow for what
// a picture cannot show, such as the bell count and the dirty flag, and for saved rectangles, long
// output and a cell-by-cell scroll model. The console is one shared state, so each test resets it
// before relying on the cursor, window, colour or screen.
constexpr std::uint8_t kFillAttr = 0x02;

// Row r (0-based) holds the letter 'A' + r in every column, attribute 02h.
ScreenBuffer Prefilled() {
  ScreenBuffer s;
  for (int r = 0; r < kScreenRows; ++r) {
    for (int c = 0; c < kScreenColumns; ++c) {
      // The 25 rows get 'A' to 'Y', so a row that lands in the wrong place shows up. Within a row
      // the cells are alike, which is why the cases that shift cells sideways write text of their
      // own first.
      s.Char(r, c) = static_cast<std::uint8_t>('A' + r);
      // 02h differs from attribute 7, which a reset console writes in, so a cell that was
      // rewritten can be told from an untouched one even where the letter is the same.
      s.Attr(r, c) = kFillAttr;
    }
  }
  return s;
}

// Puts text at a 1-based screen position.
void Text(ScreenBuffer& s, int x, int y, const std::string& text, std::uint8_t attr) {
  // Nothing wraps or clips here: the caller must keep the text inside one row. Control bytes are
  // stored as cells, not acted on.
  for (std::size_t i = 0; i < text.size(); ++i) {
    s.Char(y - 1, x - 1 + static_cast<int>(i)) = static_cast<std::uint8_t>(text[i]);
    s.Attr(y - 1, x - 1 + static_cast<int>(i)) = attr;
  }
}

// Copies row `from` to row `to` (1-based), columns x1..x2.
void CopyRow(ScreenBuffer& s, int from, int to, int x1 = 1, int x2 = 80) {
  // The snapshot lasts for this call only, so a later CopyRow reads rows that earlier ones have
  // changed. Callers therefore order their calls: a move up by one goes from the top (4 to 3, then
  // 5 to 4), a move down by one from the bottom (3 to 4, then 2 to 3).
  ScreenBuffer old = s;
  for (int c = x1 - 1; c <= x2 - 1; ++c) {
    s.Char(to - 1, c) = old.Char(from - 1, c);
    s.Attr(to - 1, c) = old.Attr(from - 1, c);
  }
}

// Text goes to the console in one write, or, with `one_by_one`, a
// character at a time: both paths must leave the same screen.
bool one_by_one = false;
void W(const std::string& text) {
  if (!one_by_one) {
    // The length is passed along, so a NUL inside the text reaches the console like any other
    // byte, as the glyph case needs.
    ConsoleWrite(text.data(), text.size());
    return;
  }
  for (const char c : text) ConsoleWriteChar(static_cast<std::uint8_t>(c));
}

struct ConsoleCase {
  const char* name;
  void (*ops)();
  void (*expect)(ScreenBuffer&);  // changes to the prefilled screen
  // The two cursor pairs differ by the window's corner as well as by the base: in a window
  // starting at column 10, row 5, the relative position 1, 1 is the screen cell 9, 4.
  int where_x, where_y;           // window-relative cursor afterwards
  int abs_col, abs_row;           // 0-based screen cursor afterwards
};

// Rows that set nothing rely on the reset state: full-screen window, cursor at 1, 1, attribute 7.
// Many rows pin down the delayed wrap: a character in the last column leaves the cursor there, and
// only the next printed character moves on. "abc" from column 79 puts a and b in columns 79 and
// 80, then c in column 1 of the next row. A cursor move or a clear to the line's end in between
// cancels the wrap.
const ConsoleCase kCases[] = {
    {"text goes at the cursor in the text attribute",
     [] { ConsoleSetTextAttr(0x1E); W("AB"); },
     [](ScreenBuffer& s) { Text(s, 1, 1, "AB", 0x1E); }, 3, 1, 2, 0},
    {"CR goes to the window's first column",
     [] { ConsoleWindow(10, 5, 20, 10); W("abc\r"); },
     [](ScreenBuffer& s) { Text(s, 10, 5, "abc", 7); }, 1, 1, 9, 4},
    {"LF goes down one row and keeps the column",
     [] { W("ab\nc"); },
     [](ScreenBuffer& s) { Text(s, 1, 1, "ab", 7); Text(s, 3, 2, "c", 7); }, 4, 2, 3, 1},
    {"CR LF starts the next line",
     [] { W("ab\r\ncd"); },
     [](ScreenBuffer& s) { Text(s, 1, 1, "ab", 7); Text(s, 1, 2, "cd", 7); }, 3, 2, 2, 1},
    {"LF at the window's last row scrolls the window only",
     [] { ConsoleWindow(5, 3, 10, 5); ConsoleSetTextAttr(0x30); ConsoleGotoXY(2, 3); W("\n"); },
     [](ScreenBuffer& s) {
       // Only columns 5 to 10 move, the width of the window; the rest of rows 3 to 5 must keep its
       // letters.
       CopyRow(s, 4, 3, 5, 10);
       CopyRow(s, 5, 4, 5, 10);
       Text(s, 5, 5, "      ", 0x30);
     },
     2, 3, 5, 4},
    {"BS moves left one column",
     [] { W("ab\b"); },
     [](ScreenBuffer& s) { Text(s, 1, 1, "ab", 7); }, 2, 1, 1, 0},
    {"BS at the window's left edge stays",
     [] { ConsoleWindow(10, 5, 20, 10); ConsoleGotoXY(1, 2); W("\b\b"); },
     [](ScreenBuffer&) {}, 1, 2, 9, 5},
    {"BS after a character in the last column goes one column left on its row",
     [] { ConsoleWindow(10, 5, 12, 6); W("abc\b"); },
     [](ScreenBuffer& s) { Text(s, 10, 5, "abc", 7); }, 2, 1, 10, 4},
    {"BS after a wrap does not go back to the previous row",
     [] { ConsoleWindow(10, 5, 12, 6); W("abcd\b\b"); },
     [](ScreenBuffer& s) { Text(s, 10, 5, "abc", 7); Text(s, 10, 6, "d", 7); }, 1, 2, 9, 5},
    {"BEL writes nothing and leaves the cursor",
     [] { W("a\ab"); },
     [](ScreenBuffer& s) { Text(s, 1, 1, "ab", 7); }, 3, 1, 2, 0},
    {"other control bytes are written as glyphs",
     [] { W(std::string("\x00\x01\x09\x0b\x0c\x1b\x7f\xff", 8)); },
     [](ScreenBuffer& s) { Text(s, 1, 1, std::string("\x00\x01\x09\x0b\x0c\x1b\x7f\xff", 8), 7); },
     9, 1, 8, 0},
    {"wrap at the right edge goes to the next row",
     [] { ConsoleGotoXY(79, 1); W("abc"); },
     [](ScreenBuffer& s) { Text(s, 79, 1, "ab", 7); Text(s, 1, 2, "c", 7); }, 2, 2, 1, 1},
    {"a character in the last column leaves the cursor there",
     [] { ConsoleGotoXY(79, 1); W("ab"); },
     [](ScreenBuffer& s) { Text(s, 79, 1, "ab", 7); }, 80, 1, 79, 0},
    {"80 characters and CR LF make one row",
     [] { W(std::string(80, 'x') + "\r\ny"); },
     [](ScreenBuffer& s) { Text(s, 1, 1, std::string(80, 'x'), 7); Text(s, 1, 2, "y", 7); },
     2, 2, 1, 1},
    {"80 characters and LF go down one row in the last column",
     [] { ConsoleGotoXY(71, 1); W("0123456789\ny"); },
     [](ScreenBuffer& s) { Text(s, 71, 1, "0123456789", 7); Text(s, 80, 2, "y", 7); },
     80, 2, 79, 1},
    {"a cursor move after the last column takes the wrap back",
     [] { ConsoleGotoXY(79, 3); W("ab"); ConsoleGotoXY(80, 2); W("c"); },
     [](ScreenBuffer& s) { Text(s, 79, 3, "ab", 7); Text(s, 80, 2, "c", 7); }, 80, 2, 79, 1},
    {"a clear to the line's end after the last column takes the wrap back",
     [] { ConsoleGotoXY(79, 3); W("ab"); ConsoleClrEol(); W("c"); },
     [](ScreenBuffer& s) { Text(s, 79, 3, "ac", 7); }, 80, 3, 79, 2},
    {"the bottom right cell scrolls the screen only when the next character comes",
     [] {
       // The colour changes between the two characters to show when the scroll happens. The opened
       // row is expected in 40h, the colour in force at "y"; a scroll right after "z" would have
       // opened it in 17h.
       ConsoleSetTextAttr(0x17);
       ConsoleGotoXY(80, 25);
       W("z");
       ConsoleSetTextAttr(0x40);
       W("y");
     },
     [](ScreenBuffer& s) {
       // The z goes in before the rows are copied, so that it travels with row 25 up to row 24, as
       // on the real screen.
       Text(s, 80, 25, "z", 0x17);
       for (int r = 1; r < 25; ++r) CopyRow(s, r + 1, r);
       Text(s, 1, 25, std::string(80, ' '), 0x40);
       Text(s, 1, 25, "y", 0x40);
     },
     2, 25, 1, 24},
    {"the bottom right cell and CR LF scroll the screen once",
     [] { ConsoleGotoXY(80, 25); W("z\r\n"); },
     [](ScreenBuffer& s) {
       // The CR drops the waiting wrap and the LF does the only scroll. If the wrap were carried
       // out as well, z would end up on row 23 instead of row 24.
       Text(s, 80, 25, "z", 7);
       for (int r = 1; r < 25; ++r) CopyRow(s, r + 1, r);
       Text(s, 1, 25, std::string(80, ' '), 7);
     },
     1, 25, 0, 24},
    {"wrap and scroll inside a window",
     [] { ConsoleWindow(10, 5, 12, 6); W("abcdefg"); },
     [](ScreenBuffer& s) {
       // abc on row 5, def on row 6, then the window scrolls: def moves up,
       // g starts the blank last row.
       Text(s, 10, 5, "def", 7);
       // The two spaces are part of the expectation: without them the picture would keep the
       // prefilled 'F' in cells that the scroll has blanked.
       Text(s, 10, 6, "g  ", 7);
     },
     2, 2, 10, 5},
    {"GotoXY outside the window is ignored",
     [] {
       ConsoleWindow(10, 5, 20, 10);
       // A position away from the corner, so that a bad move which homed the cursor would not go
       // unnoticed.
       ConsoleGotoXY(3, 2);
       // The window is 11 columns by 6 rows, so 12 and 7 are each one too far, and 0 is one too
       // low. None of them is pulled back to the nearest edge.
       ConsoleGotoXY(12, 1);
       ConsoleGotoXY(1, 7);
       ConsoleGotoXY(0, 1);
       ConsoleGotoXY(1, 0);
     },
     [](ScreenBuffer&) {}, 3, 2, 11, 5},
    {"GotoXY is window-relative",
     [] { ConsoleWindow(10, 5, 20, 10); ConsoleGotoXY(10, 6); W("x"); },
     [](ScreenBuffer& s) { Text(s, 19, 10, "x", 7); }, 11, 6, 19, 9},
    {"an invalid window is ignored and the cursor stays",
     [] {
       // A window that is accepted homes the cursor, so staying at 5, 5 shows that none of the
       // calls below took effect.
       ConsoleGotoXY(5, 5);
       // The first two windows have their edges in the wrong order, the next two start at 0, and
       // the last two end one past column 80 or row 25.
       ConsoleWindow(10, 5, 9, 6);
       ConsoleWindow(1, 7, 80, 6);
       ConsoleWindow(0, 1, 5, 5);
       ConsoleWindow(1, 0, 5, 5);
       ConsoleWindow(1, 1, 81, 25);
       ConsoleWindow(1, 1, 80, 26);
     },
     [](ScreenBuffer&) {}, 5, 5, 4, 4},
    {"a window homes the cursor",
     [] { ConsoleGotoXY(5, 5); ConsoleWindow(10, 5, 20, 10); },
     [](ScreenBuffer&) {}, 1, 1, 9, 4},
    {"a one-cell window keeps the last character written into it",
     [] { ConsoleWindow(40, 12, 40, 12); W("ab"); },
     [](ScreenBuffer& s) { Text(s, 40, 12, "b", 7); }, 1, 1, 39, 11},
    {"ClrScr blanks the window in the text attribute and homes",
     [] { ConsoleWindow(10, 5, 12, 6); ConsoleGotoXY(2, 2); ConsoleSetTextAttr(0x4F); ConsoleClrScr(); },
     [](ScreenBuffer& s) { Text(s, 10, 5, "   ", 0x4F); Text(s, 10, 6, "   ", 0x4F); }, 1, 1, 9, 4},
    {"ClrEol blanks to the window's right edge, the cursor stays",
     [] { ConsoleWindow(10, 5, 20, 10); ConsoleGotoXY(4, 2); ConsoleSetTextAttr(0x1F); ConsoleClrEol(); },
     [](ScreenBuffer& s) { Text(s, 13, 6, std::string(8, ' '), 0x1F); }, 4, 2, 12, 5},
    {"InsLine opens a blank row at the cursor, the last window row is lost",
     [] { ConsoleWindow(1, 1, 80, 4); ConsoleGotoXY(7, 2); ConsoleSetTextAttr(0x20); ConsoleInsLine(); },
     [](ScreenBuffer& s) {
       // Bottom row first: copying 2 to 3 before 3 to 4 would put row 2 into both.
       CopyRow(s, 3, 4);
       CopyRow(s, 2, 3);
       Text(s, 1, 2, std::string(80, ' '), 0x20);
     },
     7, 2, 6, 1},
    {"InsLine in a narrow window moves only the window's columns",
     [] { ConsoleWindow(3, 2, 5, 3); ConsoleInsLine(); },
     [](ScreenBuffer& s) { CopyRow(s, 2, 3, 3, 5); Text(s, 3, 2, "   ", 7); }, 1, 1, 2, 1},
    {"DelLine removes the cursor's row, a blank row enters at the bottom",
     [] { ConsoleWindow(1, 1, 80, 4); ConsoleGotoXY(7, 2); ConsoleSetTextAttr(0x20); ConsoleDelLine(); },
     [](ScreenBuffer& s) {
       CopyRow(s, 3, 2);
       CopyRow(s, 4, 3);
       Text(s, 1, 4, std::string(80, ' '), 0x20);
     },
     7, 2, 6, 1},
    {"DelLine on the window's last row blanks it",
     [] { ConsoleWindow(1, 20, 80, 25); ConsoleGotoXY(1, 6); ConsoleDelLine(); },
     [](ScreenBuffer& s) { Text(s, 1, 25, std::string(80, ' '), 7); }, 1, 6, 0, 24},
    {"InsertChar opens a blank cell at the cursor, column 80's content is lost",
     [] {
       ConsoleGotoXY(77, 3);
       W("xyz");
       ConsoleGotoXY(78, 3);
       // Set after "xyz" is written, so only the opened cell is expected in 30h; the cells that
       // move keep their own attribute 7.
       ConsoleSetTextAttr(0x30);
       ConsoleInsertChar();
     },
     [](ScreenBuffer& s) {
       Text(s, 77, 3, "x", 7);
       Text(s, 78, 3, " ", 0x30);
       // y and z move from columns 78 and 79 to 79 and 80, pushing out the letter that stood in
       // column 80.
       Text(s, 79, 3, "yz", 7);
     },
     78, 3, 77, 2},
    {"InsertChar moves the cells to the screen's edge, past a narrow window",
     [] { ConsoleGotoXY(1, 2); W("abc"); ConsoleWindow(1, 2, 2, 3); ConsoleGotoXY(2, 1); ConsoleInsertChar(); },
     [](ScreenBuffer& s) { Text(s, 1, 2, "a ", 7); Text(s, 3, 2, "bc", 7); }, 2, 1, 1, 1},
    {"DeleteChar closes the cursor's cell, column 80 blank in the fill colour",
     [] { ConsoleGotoXY(1, 3); W("abcdef"); ConsoleGotoXY(3, 3); ConsoleDeleteChar(0x4E); },
     [](ScreenBuffer& s) {
       // Column 6 needs no change here: the cell that moves into it from column 7 is the row's
       // fill letter, which the prefilled picture already has there.
       Text(s, 1, 3, "abdef", 7);
       // The blank takes the colour given to ConsoleDeleteChar, not the text attribute, which is
       // still 7.
       Text(s, 80, 3, " ", 0x4E);
     },
     3, 3, 2, 2},
    {"FillRect fills the rectangle, the cursor stays",
     [] { ConsoleGotoXY(10, 10); ConsoleFillRect(3, 2, 5, 4, '#', 0x1F); },
     [](ScreenBuffer& s) {
       for (int y = 2; y <= 4; ++y) Text(s, 3, y, "###", 0x1F);
     },
     10, 10, 9, 9},
    {"FillRect is cut to the screen",
     [] { ConsoleFillRect(79, 24, 85, 30, '*', 0x70); ConsoleFillRect(-3, -3, 1, 1, '+', 0x07); },
     [](ScreenBuffer& s) {
       // Of columns 79 to 85 and rows 24 to 30 only a two by two corner is on the screen; of the
       // second rectangle, which starts at -3, only the cell at 1, 1 is left.
       Text(s, 79, 24, "**", 0x70);
       Text(s, 79, 25, "**", 0x70);
       Text(s, 1, 1, "+", 0x07);
     },
     1, 1, 0, 0},
    {"FillRect with corners the wrong way round fills nothing",
     [] { ConsoleFillRect(5, 2, 4, 3, '#', 0x1F); ConsoleFillRect(4, 3, 5, 2, '#', 0x1F); },
     [](ScreenBuffer&) {}, 1, 1, 0, 0},
    {"ScrollRect up moves the rectangle's rows up, a blank row opens at its bottom",
     [] { ConsoleGotoXY(10, 10); ConsoleSetTextAttr(0x30); ConsoleScrollRect(3, 2, 5, 4, 1, true); },
     [](ScreenBuffer& s) {
       CopyRow(s, 3, 2, 3, 5);
       CopyRow(s, 4, 3, 3, 5);
       Text(s, 3, 4, "   ", 0x30);
     },
     10, 10, 9, 9},
    {"ScrollRect down by two opens two blank rows at the top",
     [] { ConsoleScrollRect(1, 2, 80, 5, 2, false); },
     [](ScreenBuffer& s) {
       // In rows 2 to 5, moving down by two keeps only the old rows 2 and 3. Old rows 4 and 5 are
       // pushed out and do not spill onto row 6.
       CopyRow(s, 3, 5);
       CopyRow(s, 2, 4);
       Text(s, 1, 2, std::string(80, ' '), 7);
       Text(s, 1, 3, std::string(80, ' '), 7);
     },
     1, 1, 0, 0},
    {"ScrollRect by the height or more blanks the rectangle",
     [] { ConsoleScrollRect(2, 2, 3, 3, 200, true); },
     [](ScreenBuffer& s) { Text(s, 2, 2, "  ", 7); Text(s, 2, 3, "  ", 7); }, 1, 1, 0, 0},
    {"ScrollRect leaves the window as it was",
     [] { ConsoleWindow(1, 1, 80, 23); ConsoleGotoXY(4, 4); ConsoleScrollRect(1, 24, 80, 25, 1, true); W("q"); },
     [](ScreenBuffer& s) {
       CopyRow(s, 25, 24);
       Text(s, 1, 25, std::string(80, ' '), 7);
       // The q written afterwards is the proof: it lands at 4, 4 of the window set before,
       // although the scrolled rows 24 and 25 lie outside that window.
       Text(s, 4, 4, "q", 7);
     },
     5, 4, 4, 3},
    {"PutText writes at the place in the text attribute, cut at the right edge",
     [] { ConsoleGotoXY(5, 5); ConsoleSetTextAttr(0x1E); ConsolePutText(78, 1, "abcd", 4); },
     [](ScreenBuffer& s) { Text(s, 78, 1, "abc", 0x1E); }, 5, 5, 4, 4},
    {"PutText outside the screen writes nothing",
     [] {
       // Each call has just one coordinate out of range, by one, so each of the four limits is
       // tested by itself.
       ConsolePutText(0, 1, "ab", 2);
       ConsolePutText(81, 1, "ab", 2);
       ConsolePutText(1, 0, "ab", 2);
       ConsolePutText(1, 26, "ab", 2);
     },
     [](ScreenBuffer&) {}, 1, 1, 0, 0},
    {"ScrollUp moves the window's rows up",
     [] { ConsoleWindow(1, 23, 80, 25); ConsoleGotoXY(3, 2); ConsoleScrollUp(); },
     [](ScreenBuffer& s) {
       CopyRow(s, 24, 23);
       CopyRow(s, 25, 24);
       Text(s, 1, 25, std::string(80, ' '), 7);
     },
     3, 2, 2, 23},
};

class ConsoleTable : public ::testing::TestWithParam<ConsoleCase> {};

void CheckCase(const ConsoleCase& tc);

TEST_P(ConsoleTable, ScreenAndCursor) { CheckCase(GetParam()); }

TEST_P(ConsoleTable, ScreenAndCursorOneCharacterAtATime) {
  one_by_one = true;
  CheckCase(GetParam());
  // W reads this flag in later tests too, so it has to be put back, or they would silently take
  // the character path.
  one_by_one = false;
}

void CheckCase(const ConsoleCase& tc) {
  ResetConsole();
  // The letters are put straight into the state after the reset, so filling the screen does not
  // move the cursor or leave a wrap waiting.
  ConsoleForTests().screen = Prefilled();
  tc.ops();
  // The expected picture starts from a fresh fill and not from the console's screen, so a cell the
  // operations changed by mistake cannot slip into it.
  ScreenBuffer expected = Prefilled();
  tc.expect(expected);
  const ConsoleState& c = Console();
  EXPECT_TRUE(c.screen == expected);
  // The comparison above already covers characters and attributes. This loop repeats the
  // characters row by row so that a failure prints readable text; a difference in colour alone
  // fails only above.
  for (int r = 0; r < kScreenRows; ++r) {
    std::string got, want;
    for (int col = 0; col < kScreenColumns; ++col) {
      got += static_cast<char>(c.screen.Char(r, col));
      want += static_cast<char>(expected.Char(r, col));
    }
    EXPECT_EQ(got, want) << "row " << r + 1;
  }
  EXPECT_EQ(ConsoleWhereX(), tc.where_x);
  EXPECT_EQ(ConsoleWhereY(), tc.where_y);
  EXPECT_EQ(c.cur_col, tc.abs_col);
  EXPECT_EQ(c.cur_row, tc.abs_row);
}

// gtest allows no spaces in the name of a parameterised test, so the row's sentence goes through
// TestName. The resulting names must also be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Console, ConsoleTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return test::TestName(info.param.name); });

TEST(Console, BellsAreCounted) {
  ResetConsole();
  ConsoleForTests().dirty = false;
  W("\a\a");
  ConsoleWriteChar(7);
  EXPECT_EQ(Console().pending_bells, 3);
  EXPECT_TRUE(Console().dirty);  // so the renderer looks and rings them
  // A bell leaves no trace in the cells: the screen still equals a default-built buffer.
  EXPECT_TRUE(Console().screen == ScreenBuffer{});
}

TEST(Console, DirtyOnChangeOnly) {
  ResetConsole();
  struct Step {
    const char* name;
    void (*op)();
    bool dirties;
  };
  // The steps share one console with no reset between them, so a window or colour set by one step
  // stays for those after it. Setting the text attribute does not count as a change, since it
  // touches no cell already on the screen.
  const Step steps[] = {
      {"ignored GotoXY", [] { ConsoleGotoXY(81, 1); }, false},
      {"ignored Window", [] { ConsoleWindow(5, 5, 4, 4); }, false},
      {"text attribute", [] { ConsoleSetTextAttr(0x1F); }, false},
      {"empty write", [] { ConsoleWrite("", 0); }, false},
      {"GotoXY", [] { ConsoleGotoXY(2, 2); }, true},
      {"Window", [] { ConsoleWindow(1, 1, 80, 23); }, true},
      {"write", [] { ConsoleWriteChar('x'); }, true},
      {"ClrEol", [] { ConsoleClrEol(); }, true},
      {"ClrScr", [] { ConsoleClrScr(); }, true},
      {"InsLine", [] { ConsoleInsLine(); }, true},
      {"DelLine", [] { ConsoleDelLine(); }, true},
      {"ScrollUp", [] { ConsoleScrollUp(); }, true},
      {"empty FillRect", [] { ConsoleFillRect(3, 3, 2, 2, '#', 7); }, false},
      {"ScrollRect by no lines", [] { ConsoleScrollRect(1, 1, 80, 25, 0, true); }, false},
      {"PutText outside", [] { ConsolePutText(81, 1, "a", 1); }, false},
      {"CopyRect", [] { std::uint8_t cells[4]; ConsoleCopyRect(1, 1, 2, 1, cells); }, false},
      {"InsertChar", [] { ConsoleInsertChar(); }, true},
      {"DeleteChar", [] { ConsoleDeleteChar(7); }, true},
      {"FillRect", [] { ConsoleFillRect(1, 1, 2, 2, '#', 7); }, true},
      {"ScrollRect", [] { ConsoleScrollRect(1, 1, 80, 25, 1, false); }, true},
      {"PutText", [] { ConsolePutText(1, 1, "a", 1); }, true},
      {"RestoreRect", [] { const std::uint8_t cells[4] = {'a', 7, 'b', 7}; ConsoleRestoreRect(1, 1, 2, 1, cells); }, true},
  };
  for (const Step& s : steps) {
    // Cleared before each step, since otherwise one change would hide whether the following steps
    // set the flag themselves.
    ConsoleForTests().dirty = false;
    s.op();
    EXPECT_EQ(Console().dirty, s.dirties) << s.name;
  }
}

TEST(Console, CopyRectTakesTheCellsRowByRowAndRestoreRectPutsThemBack) {
  ResetConsole();
  ConsoleForTests().screen = Prefilled();
  ConsoleGotoXY(1, 3);
  W("abc");
  // Three columns by two rows, two bytes a cell: the character, then its attribute. The caller
  // provides the room.
  std::uint8_t cells[3 * 2 * 2];
  ConsoleCopyRect(2, 3, 4, 4, cells);
  // Row 3 reads "abc" and then the fill, so columns 2 to 4 give b and c in attribute 7 and a
  // filled 'C'. Row 4 follows directly with three filled 'D' cells, with no padding between the
  // rows.
  const std::uint8_t want[] = {'b', 7, 'c', 7, 'C', kFillAttr, 'D', kFillAttr, 'D', kFillAttr, 'D', kFillAttr};
  EXPECT_EQ(std::memcmp(cells, want, sizeof want), 0);

  // This has to be a copy: a reference would follow the clear on the next line and lose the cells
  // to compare with.
  const ScreenBuffer before = Console().screen;
  ConsoleClrScr();
  // Moved off the corner to show that restoring the rectangle leaves the cursor alone.
  ConsoleGotoXY(7, 7);
  ConsoleRestoreRect(2, 3, 4, 4, cells);
  ScreenBuffer expected;
  for (int r = 0; r < kScreenRows; ++r) {
    for (int c = 0; c < kScreenColumns; ++c) {
      // The rectangle 2, 3 to 4, 4 in 0-based terms: rows 2 and 3, columns 1 to 3. Outside it the
      // screen must stay as the clear left it.
      const bool inside = r >= 2 && r <= 3 && c >= 1 && c <= 3;
      expected.Char(r, c) = inside ? before.Char(r, c) : ' ';
      expected.Attr(r, c) = inside ? before.Attr(r, c) : 7;
    }
  }
  EXPECT_TRUE(Console().screen == expected);
  EXPECT_EQ(ConsoleWhereX(), 7);
  EXPECT_EQ(ConsoleWhereY(), 7);
}

TEST(Console, BellsAreTakenOnce) {
  ResetConsole();
  W("\a\a");
  EXPECT_EQ(ConsoleTakeBells(), 2);
  // Taking the bells also clears the count, so the second call finds none.
  EXPECT_EQ(ConsoleTakeBells(), 0);
}

TEST(Console, TextAttrIsKept) {
  ResetConsole();
  EXPECT_EQ(ConsoleTextAttr(), 7);
  ConsoleSetTextAttr(0x9C);
  EXPECT_EQ(ConsoleTextAttr(), 0x9C);
  W("q");
  EXPECT_EQ(Console().screen.Attr(0, 0), 0x9C);
}

TEST(Console, LongRunScrollsManyTimes) {
  // 30 lines through a 25-row screen: the last 25 remain, in order.
  ResetConsole();
  for (int i = 0; i < 30; ++i) {
    std::string line = "line " + std::to_string(i);
    W(line + "\r\n");
  }
  for (int r = 0; r < 24; ++r) {
    std::string want = "line " + std::to_string(r + 6);
    std::string got;
    for (std::size_t c = 0; c < want.size(); ++c) got += static_cast<char>(Console().screen.Char(r, c));
    EXPECT_EQ(got, want) << "row " << r + 1;
  }
  EXPECT_EQ(ConsoleWhereX(), 1);
  EXPECT_EQ(ConsoleWhereY(), 25);
}

// Scrolling a rectangle, against the cell-by-cell meaning: every cell takes
// the one n rows below (or above) it inside the rectangle, the rows that open
// become blanks in the text attribute, nothing outside changes. Full-width
// rectangles, which move whole rows at once, and narrower ones alike.
TEST(Console, ScrollRectMatchesCellByCell) {
  struct Case {
    int left, top, right, bottom, lines;
  };
  const Case cases[] = {{1, 1, 80, 25, 1},  {1, 1, 80, 25, 24}, {1, 1, 80, 25, 25}, {1, 2, 80, 5, 2},
                        {1, 23, 80, 25, 1}, {1, 7, 80, 7, 1},   {2, 1, 80, 25, 3},  {1, 1, 79, 25, 3},
                        {10, 4, 20, 9, 2},  {1, 1, 80, 25, 99}};
  for (const Case& c : cases) {
    for (const bool up : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.left << "," << c.top << "-" << c.right << ","
                                      << c.bottom << " by " << c.lines << (up ? " up" : " down"));
      ResetConsole();
      ConsoleForTests().screen = Prefilled();
      // A colour that is neither the fill's 02h nor the reset 7, so an opened row blanked in the
      // wrong attribute is caught.
      ConsoleSetTextAttr(0x1F);
      ScreenBuffer want = Prefilled();
      const int height = c.bottom - c.top + 1;
      // A count of 99 on 25 rows becomes 25, which puts the source of each row outside the
      // rectangle and leaves it blank.
      const int n = std::min(c.lines, height);
      for (int row = c.top; row <= c.bottom; ++row) {
        // For rows 2 to 5 up by two, rows 2 and 3 take rows 4 and 5, while rows 4 and 5 would take
        // 6 and 7, which lie outside, and so open as blanks.
        const int from = up ? row + n : row - n;
        for (int col = c.left; col <= c.right; ++col) {
          const bool opened = from < c.top || from > c.bottom;
          // The source is a fresh fill and not the picture being built, so the order in which rows
          // are visited does not matter, whichever way the scroll goes.
          want.Char(row - 1, col - 1) = opened ? ' ' : Prefilled().Char(from - 1, col - 1);
          want.Attr(row - 1, col - 1) = opened ? 0x1F : kFillAttr;
        }
      }
      ConsoleScrollRect(c.left, c.top, c.right, c.bottom, c.lines, up);
      EXPECT_TRUE(Console().screen == want);
    }
  }
}

}  // namespace
}  // namespace vorn
