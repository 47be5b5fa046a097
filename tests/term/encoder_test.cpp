/*
 * Checks the exact bytes sent to callers with ANSI, AVATAR and plain terminals for colour, cursor,
 * clearing and run commands, together with the state kept on the door's side. Two attributes are
 * in play: the current one, which is wanted, and the caller's, which is what the remote terminal
 * is believed to hold; sending colour brings the second up to the first. Reading Sent() also
 * empties it, so a bare call before an operation throws away the bytes of the preparation. The
 * table tests therefore choose the terminal, set the starting state, drain, act and compare.
 */
#include <gtest/gtest.h>

#include "term/avatar_layer.h"
#include "term/encoder.h"
#include "term/pipeline_fixture.h"

namespace vorn::test {
namespace {

class EncoderTest : public PipelineTest {};

// An attribute byte holds the foreground in bits 0 to 3, with 8 for bright, the background in bits
// 4 to 6 and blink in bit 7. Here from is what the caller's terminal holds and to is what is
// wanted.
struct ColourCase {
  Terminal terminal;
  std::uint8_t from, to;
  std::string sent;
};

TEST_F(EncoderTest, SendColourSendsOnlyTheChange) {
  // ANSI is used here without a code for bright or blink alone going off, so losing either costs a
  // reset and what still applies is sent again. From 0x9E to 0x1C blink goes, so 0 comes first,
  // then 1 for bright, 31 for red and 44 for the blue background, though the background did not
  // change. AVATAR's attribute command leaves blink out: 0x8E goes as 0x0E followed by the
  // separate blink command, and 0x87 to 0x07 needs only the attribute, which ends blink.
  const ColourCase cases[] = {
      {Terminal::kAnsi, 0x07, 0x0E, "\x1b[1;33m"},
      {Terminal::kAnsi, 0x0F, 0x07, "\x1b[0m"},
      {Terminal::kAnsi, 0x1F, 0x17, "\x1b[0;44m"},
      {Terminal::kAnsi, 0x07, 0x87, "\x1b[5m"},
      {Terminal::kAnsi, 0x87, 0x07, "\x1b[0m"},
      {Terminal::kAnsi, 0x07, 0x70, "\x1b[30;47m"},
      {Terminal::kAnsi, 0x07, 0x07, ""},
      // A reset sends again what differs from light grey on black.
      {Terminal::kAnsi, 0x9E, 0x1C, "\x1b[0;1;31;44m"},
      {Terminal::kAnsi, 0x0C, 0x84, "\x1b[0;5;31m"},
      {Terminal::kAnsi, 0x01, 0x19, "\x1b[1;44m"},
      {Terminal::kAvatar, 0x07, 0x87, "\x16\x02"},
      {Terminal::kAvatar, 0x07, 0x8E, std::string("\x16\x01\x0E\x16\x02", 5)},
      {Terminal::kAvatar, 0x87, 0x07, std::string("\x16\x01\x07", 3)},
      {Terminal::kAvatar, 0x07, 0x1F, std::string("\x16\x01\x1F", 3)},
      {Terminal::kPlain, 0x07, 0x1F, ""},
  };
  for (const ColourCase& c : cases) {
    UseTerminal(c.terminal);
    SetCallerAttribute(c.from);
    SetCurrentAttribute(c.to);
    Sent();
    SendColour();
    EXPECT_EQ(Sent(), c.sent) << std::hex << int(c.from) << " -> " << int(c.to);
    // The plain-text caller's terminal keeps what it had.
    EXPECT_EQ(CallerAttribute(), c.terminal == Terminal::kPlain ? c.from : c.to);
  }
}

// An AVATAR terminal leaves insert mode when it gets the attribute command, so the door's flag
// must fall too or the local screen and the caller's would drift apart.
TEST_F(EncoderTest, AvatarColourEndsInsertMode) {
  UseTerminal(Terminal::kAvatar);
  SetInsertMode(true);
  SetCurrentAttribute(0x1E);
  SendColour();
  EXPECT_FALSE(InsertMode());
}

struct AttributeCase {
  const char* what;
  void (*op)();
  std::uint8_t before, after;
};

TEST_F(EncoderTest, ForegroundBackgroundAndIntensity) {
  const AttributeCase cases[] = {
      {"fg 14", [] { SetForeground(14); }, 0x97, 0x1E},   // blink cleared, background kept
      {"fg 20", [] { SetForeground(20); }, 0x17, 0x94},   // 16 and above: colour mod 16 with blink
      {"bg 9", [] { SetBackground(9); }, 0x8E, 0x9E},     // mod 8, blink and foreground kept
      {"bold on", [] { HighIntensityOn(); }, 0x17, 0x1F},
      {"bold off", [] { HighIntensityOff(); }, 0x9F, 0x97},
  };
  for (const AttributeCase& c : cases) {
    SetCurrentAttribute(c.before);
    // Both attributes start equal, so the caller's one can reach the new value only if the
    // operation sends the colour itself; no test line calls SendColour().
    SetCallerAttribute(c.before);
    c.op();
    EXPECT_EQ(CurrentAttribute(), c.after) << c.what;
    EXPECT_EQ(CallerAttribute(), c.after) << c.what;
  }
}

TEST_F(EncoderTest, ColourIsNotSentBeforeStartUpOrToPlainCallers) {
  door.door_started = false;
  SetForeground(14);
  EXPECT_EQ(CurrentAttribute(), 0x0E);
  EXPECT_EQ(CallerAttribute(), 0x07);
  door.door_started = true;
  UseTerminal(Terminal::kPlain);
  SetBackground(1);
  // The background is laid over the foreground set before start-up: 0x0E with background 1 gives
  // 0x1E.
  EXPECT_EQ(CurrentAttribute(), 0x1E);
  EXPECT_EQ(Sent(), "");
}

// Positions count from 1, column before row, while the ANSI and AVATAR position commands carry the
// row first. The end differs from the target where the move is clipped or cannot be made.
struct CursorCase {
  Terminal terminal;
  int from_c, from_r, to_c, to_r;
  std::string sent;
  int end_c, end_r;
};

TEST_F(EncoderTest, MoveCursorSendsTheShortestCommand) {
  // For ANSI a relative move competes with an absolute one by length, and an absolute one wins a
  // tie. From 10,5 to 10,6 the choice is ESC [1B with 4 bytes against ESC [6;10H with 7. A row or
  // column of 1 is left out, as in ESC [;30H. AVATAR has two-byte single steps and otherwise a
  // four-byte position. A plain caller gets line ends, which also return to column 1, so 5,7 takes
  // two of them and then four spaces.
  const CursorCase cases[] = {
      {Terminal::kAnsi, 1, 5, 1, 6, "\x1b[6H", 1, 6},  // ties with ESC [1B and comes first
      {Terminal::kAnsi, 10, 5, 10, 6, "\x1b[1B", 10, 6},
      {Terminal::kAnsi, 10, 5, 12, 5, "\x1b[2C", 12, 5},
      {Terminal::kAnsi, 10, 5, 8, 5, "\x1b[2D", 8, 5},
      {Terminal::kAnsi, 10, 5, 1, 1, "\x1b[H", 1, 1},
      {Terminal::kAnsi, 10, 5, 10, 5, "", 10, 5},
      {Terminal::kAnsi, 10, 5, 30, 1, "\x1b[;30H", 30, 1},
      {Terminal::kAnsi, 10, 5, 30, 12, "\x1b[12;30H", 30, 12},
      {Terminal::kAnsi, 10, 20, 10, 3, "\x1b[17A", 10, 3},
      {Terminal::kAnsi, 5, 20, 1, 20, "\x1b[4D", 1, 20},
      {Terminal::kAnsi, 15, 20, 1, 20, "\x1b[20H", 1, 20},  // ties with ESC [14D
      {Terminal::kAnsi, 10, 5, 99, 30, "\x1b[25;80H", 80, 25},
      // A 0 is taken as 1.
      {Terminal::kAnsi, 10, 5, 0, 0, "\x1b[H", 1, 1},
      {Terminal::kAnsi, 10, 5, 10, 0, "\x1b[4A", 10, 1},
      {Terminal::kAvatar, 10, 5, 10, 6, "\x16\x04", 10, 6},
      {Terminal::kAvatar, 10, 5, 10, 4, "\x16\x03", 10, 4},
      {Terminal::kAvatar, 10, 5, 11, 5, "\x16\x06", 11, 5},
      {Terminal::kAvatar, 10, 5, 9, 5, "\x16\x05", 9, 5},
      {Terminal::kAvatar, 10, 5, 12, 7, "\x16\x08\x07\x0C", 12, 7},
      {Terminal::kPlain, 10, 5, 5, 7, "\r\n\r\n    ", 5, 7},
      {Terminal::kPlain, 10, 5, 7, 5, "\b\b\b", 7, 5},
      {Terminal::kPlain, 10, 5, 14, 3, "    ", 14, 5},  // a row above stays
  };
  for (const CursorCase& c : cases) {
    UseTerminal(c.terminal);
    ConsoleGotoXY(c.from_c, c.from_r);
    Sent();
    MoveCursor(static_cast<std::uint8_t>(c.to_c), static_cast<std::uint8_t>(c.to_r));
    EXPECT_EQ(Sent(), c.sent) << c.from_c << "," << c.from_r << " -> " << c.to_c << "," << c.to_r;
    EXPECT_EQ(X(), c.end_c);
    EXPECT_EQ(Y(), c.end_r);
  }
}

TEST_F(EncoderTest, MoveCursorStaysAboveTheStatusBar) {
  door.exitinfo.set_status_line_page(1);
  ConsoleWindow(1, 1, 80, 23);
  ConsoleGotoXY(5, 5);
  // The window ends at row 23, so row 25 is clipped before the distance is worked out: 23 - 5
  // gives 18 rows down.
  MoveCursor(5, 25);
  EXPECT_EQ(Sent(), "\x1b[18B");
  EXPECT_EQ(Y(), 23);
}

TEST_F(EncoderTest, MoveCursorBeforeStartUpMovesOnlyTheLocalCursor) {
  door.door_started = false;
  MoveCursor(20, 10);
  EXPECT_EQ(Sent(), "");
  EXPECT_EQ(X(), 20);
  EXPECT_EQ(Y(), 10);
}

TEST_F(EncoderTest, PlainCursorMovesEndWhenOutputIsStopped) {
  // Stopped output moves nothing; the imitation must still end.
  UseTerminal(Terminal::kPlain);
  // The string is built in two parts because a literal beginning with a NUL would be taken as
  // empty.
  TextDeviceForTests().stop_keys = std::string(1, '\0') + "s";
  ConsoleGotoXY(1, 1);
  // Getting there would take nine line ends and 39 spaces, none of which moves the cursor now; a
  // loop waiting only for arrival would never return.
  MoveCursor(40, 10);
  EXPECT_EQ(Sent(), "");
  EXPECT_EQ(X(), 1);
}

TEST_F(EncoderTest, ClearScreen) {
  const struct {
    Terminal terminal;
    std::string sent;
  } cases[] = {
      {Terminal::kAnsi, ":\b \b\x1b[0;36m\x1b[2J\x1b[H"},
      {Terminal::kAvatar, ":\b \b\x16\x01\x03\x0C"},
      {Terminal::kPlain, ":\b \b\x16\x01\x03\x0C"},
  };
  for (const auto& c : cases) {
    UseTerminal(c.terminal);
    OutWrite("text");
    SetCurrentAttribute(0x1F);
    SetInsertMode(true);
    Sent();
    ClearScreen();
    EXPECT_EQ(Sent(), c.sent);
    EXPECT_EQ(CurrentAttribute(), 3);
    EXPECT_EQ(CallerAttribute(), 3);
    EXPECT_EQ(Row(1), "");
    EXPECT_EQ(AttrAt(1, 1), 3);
    // The far corner was never written to, so its attribute shows that the whole screen is filled
    // with the new colour.
    EXPECT_EQ(AttrAt(80, 25), 3);
    EXPECT_EQ(X(), 1);
    EXPECT_EQ(Y(), 1);
    // The plain caller is sent the same bytes as the AVATAR one, and insert mode ends for both;
    // nothing is required of the flag for ANSI.
    if (c.terminal != Terminal::kAnsi) {
      EXPECT_FALSE(InsertMode());
    }
  }
}

TEST_F(EncoderTest, ClearScreenBeforeStartUpIsLocal) {
  RestoreStandardStreams();
  door.door_started = false;
  OutWrite("text");
  ClearScreen();
  EXPECT_EQ(Sent(), "");
  EXPECT_EQ(Row(1), "");
}

TEST_F(EncoderTest, ClearToEndOfLine) {
  const struct {
    Terminal terminal;
    std::string sent;
  } cases[] = {
      {Terminal::kAnsi, "\x1b[K"},
      {Terminal::kAvatar, "\x16\x07"},
      {Terminal::kPlain, std::string(70, ' ')},
  };
  for (const auto& c : cases) {
    UseTerminal(c.terminal);
    ConsoleGotoXY(1, 3);
    OutWrite(std::string(80, 'x'));
    ConsoleGotoXY(10, 3);
    Sent();
    ClearToEndOfLine();
    EXPECT_EQ(Sent(), c.sent);
    // Row() leaves out trailing blanks, so nine x's mean that the local line is blank from column
    // 10 on.
    EXPECT_EQ(Row(3), std::string(9, 'x'));
    // The 70 spaces carry a plain caller's cursor from column 10 to column 80, where it stays; the
    // real erase commands leave it in place.
    EXPECT_EQ(X(), c.terminal == Terminal::kPlain ? 80 : 10);
  }
}

TEST_F(EncoderTest, DrawRun) {
  UseTerminal(Terminal::kAvatar);
  ConsoleGotoXY(1, 2);
  DrawRun('-', 5);
  // The repeat command is three bytes, the code, the character and the count, so it pays only from
  // four characters on and merely breaks even at three.
  EXPECT_EQ(Sent(), "\x19-\x05");
  EXPECT_EQ(Row(2), "-----");
  DrawRun('=', 2);  // two or fewer: plain characters
  EXPECT_EQ(Sent(), "==");

  UseTerminal(Terminal::kAnsi);
  ConsoleGotoXY(1, 3);
  DrawRun('-', 5);
  EXPECT_EQ(Sent(), "-----");
  EXPECT_EQ(Row(3), "-----");
  // A run of zero must send nothing at all, not a repeat command with a zero count.
  DrawRun('-', 0);
  EXPECT_EQ(Sent(), "");
}

}  // namespace
}  // namespace vorn::test
