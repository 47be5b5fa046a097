#include <gtest/gtest.h>

#include "term/ansi_renderer.h"
#include "term/pipeline_fixture.h"

namespace vorn::test {
namespace {

class AnsiRendererTest : public PipelineTest {};

struct SgrCase {
  std::uint8_t before;
  std::string seq;
  std::uint8_t after;
};

TEST_F(AnsiRendererTest, ColourSequencesSetBothAttributes) {
  const SgrCase cases[] = {
      {0x10, "\x1b[1;33m", 0x1E},
      {0x1E, "\x1b[0m", 0x07},
      {0x1E, "\x1b[m", 0x07},  // no parameter: 0
      {0x1E, "\x1b[;1m", 0x0F},
      {0x1E, "\x1b[2m", 0x16},
      {0x9E, "\x1b[22m", 0x96},
      {0x9E, "\x1b[4m", 0x11},  // underline shows as blue
      {0x17, "\x1b[5m", 0x97},
      {0x1E, "\x1b[7m", 0x70},
      {0x1E, "\x1b[8m", 0x00},
      {0x9E, "\x1b[24m", 0x17},
      {0x9E, "\x1b[27m", 0x07},
      {0x8F, "\x1b[31m", 0x8C},  // intensity and blink stay
      {0x0F, "\x1b[46m", 0x3F},
      {0x07, "\x1b[34;41;1m", 0x49},
      {0x07, "\x1b[38m", 0x07},  // any other: nothing
      {0x07, "\x1b[255m", 0x07},
      {0x07, "\x1b[1;;32m", 0x02},  // an empty parameter is 0, a reset
  };
  for (const SgrCase& c : cases) {
    SetCurrentAttribute(c.before);
    SetCallerAttribute(c.before);
    Sent();
    OutWrite(c.seq);
    EXPECT_EQ(Sent(), c.seq);  // the caller receives it unchanged
    EXPECT_EQ(CurrentAttribute(), c.after) << c.seq.substr(1);
    EXPECT_EQ(CallerAttribute(), c.after) << c.seq.substr(1);
  }
}

TEST_F(AnsiRendererTest, BlinkOffTakesTheLowBitsOfTheCallerAttribute) {
  SetCurrentAttribute(0x9E);
  SetCallerAttribute(0x2C);
  OutWrite("\x1b[25m");
  EXPECT_EQ(CurrentAttribute(), 0x1C);
}

struct MoveCase {
  int x, y;
  std::string seq;
  int end_x, end_y;
};

TEST_F(AnsiRendererTest, CursorSequences) {
  const MoveCase cases[] = {
      {10, 10, "\x1b[5;20H", 20, 5},
      {10, 10, "\x1b[5;20f", 20, 5},
      {10, 10, "\x1b[H", 1, 1},
      {10, 10, "\x1b[;7H", 7, 1},
      {10, 10, "\x1b[0;0H", 1, 1},
      {10, 10, "\x1b[3A", 10, 7},
      {10, 10, "\x1b[A", 10, 9},
      {10, 10, "\x1b[0A", 10, 9},  // a count of 0 is 1, as on the caller's terminal
      {10, 10, "\x1b[4B", 10, 14},
      {10, 10, "\x1b[5C", 15, 10},
      {10, 10, "\x1b[2D", 8, 10},
      {10, 10, "\x1b[D", 9, 10},
      // Moves stop at the edge instead of leaving the window.
      {10, 10, "\x1b[255D", 1, 10},
      {10, 10, "\x1b[10A", 10, 1},
      {10, 10, "\x1b[99B", 10, 25},
      {10, 10, "\x1b[99C", 80, 10},
      {10, 10, "\x1b[30;99H", 80, 25},
  };
  for (const MoveCase& c : cases) {
    ConsoleGotoXY(c.x, c.y);
    Sent();
    OutWrite(c.seq);
    EXPECT_EQ(Sent(), c.seq);
    EXPECT_EQ(X(), c.end_x) << c.seq.substr(1);
    EXPECT_EQ(Y(), c.end_y) << c.seq.substr(1);
    EXPECT_FALSE(AnsiState().escape);
  }
}

TEST_F(AnsiRendererTest, CursorSequencesStayAboveTheStatusBar) {
  door.exitinfo.set_status_line_page(1);
  ConsoleWindow(1, 1, 80, 23);
  ConsoleGotoXY(1, 20);
  OutWrite("\x1b[10B");
  EXPECT_EQ(Y(), 23);
  OutWrite("\x1b[25;1H");
  EXPECT_EQ(Y(), 23);
}

TEST_F(AnsiRendererTest, SaveAndRestoreCursor) {
  ConsoleGotoXY(12, 7);
  OutWrite("\x1b[s\x1b[20;40Hxyz\x1b[2A\x1b[u*");
  EXPECT_EQ(CharAt(12, 7), '*');
  EXPECT_EQ(X(), 13);
}

TEST_F(AnsiRendererTest, ClearSequences) {
  OutWrite("first line\r\nsecond line");
  OutWrite("\x1b[J");
  EXPECT_EQ(Row(1), "first line");  // only 2 clears
  OutWrite("\x1b[1J");
  EXPECT_EQ(Row(2), "second line");
  ConsoleGotoXY(7, 2);
  OutWrite("\x1b[K");
  EXPECT_EQ(Row(2), "second");
  EXPECT_EQ(X(), 7);
  SetCurrentAttribute(0x1F);
  OutWrite("\x1b[2J");
  EXPECT_EQ(Row(1), "");
  EXPECT_EQ(Row(2), "");
  EXPECT_EQ(AttrAt(40, 20), 0x1F);
  EXPECT_EQ(X(), 1);
  EXPECT_EQ(Y(), 1);
}

TEST_F(AnsiRendererTest, InsertAndDeleteLines) {
  for (int r = 1; r <= 4; ++r) {
    ConsoleGotoXY(1, r);
    OutWrite(std::string(1, static_cast<char>('0' + r)));
  }
  ConsoleGotoXY(1, 2);
  OutWrite("\x1b[2L");
  EXPECT_EQ(Row(1), "1");
  EXPECT_EQ(Row(2), "");
  EXPECT_EQ(Row(3), "");
  EXPECT_EQ(Row(4), "2");
  EXPECT_EQ(Row(6), "4");
  OutWrite("\x1b[M");
  EXPECT_EQ(Row(3), "2");
  EXPECT_EQ(Row(5), "4");
  OutWrite("\x1b[99M");  // more than the window holds
  for (int r = 2; r <= 25; ++r) EXPECT_EQ(Row(r), "") << r;
  EXPECT_EQ(Row(1), "1");
}

TEST_F(AnsiRendererTest, UnknownFinalCharactersEndTheSequence) {
  for (const char* seq : {"\x1b[6n", "\x1b[2R", "\x1b[3P", "\x1b[7l", "\x1b[4@"}) {
    ConsoleClrScr();
    OutWrite(std::string(seq) + "x");
    EXPECT_FALSE(AnsiState().escape);
    EXPECT_EQ(X(), 2) << seq + 1;
    EXPECT_EQ(CharAt(1, 1), 'x') << seq + 1;
  }
}

TEST_F(AnsiRendererTest, AnyOtherCharacterEndsTheSequenceAndIsNotShown) {
  ConsoleGotoXY(1, 1);
  OutWrite("\x1b[12\x80x");
  EXPECT_FALSE(AnsiState().escape);
  EXPECT_EQ(Row(1), "x");
}

// A sequence for the terminal's own modes (a private marker or an
// intermediate byte in it) is taken whole, to its final byte, as the
// caller's terminal takes it, and changes nothing.
TEST_F(AnsiRendererTest, AModeSequenceIsTakenWholeAndChangesNothing) {
  for (const char* seq :
       {"\x1b[?7h", "\x1b[?25;1049l", "\x1b[=4h", "\x1b[>1m", "\x1b[1 q", "\x1b(B", "\x1b[?33m"}) {
    ConsoleClrScr();
    SetCurrentAttribute(0x07);
    OutWrite(std::string(seq) + "x");
    EXPECT_FALSE(AnsiState().escape) << seq + 1;
    EXPECT_EQ(Row(1), "x") << seq + 1;
    EXPECT_EQ(CurrentAttribute(), 0x07) << seq + 1;
  }
  // The next sequence is read as always.
  OutWrite("\x1b[?7h\x1b[31m");
  EXPECT_EQ(CurrentAttribute(), 0x04);
}

TEST_F(AnsiRendererTest, ANumberAbove255EndsTheSequenceAtTheDigit) {
  ConsoleGotoXY(1, 1);
  OutWrite("\x1b[256Ck");
  // "25" is read, the 6 ends the sequence, "Ck" is text.
  EXPECT_EQ(Row(1), "Ck");
  ConsoleGotoXY(1, 2);
  OutWrite("\x1b[255Cz");
  EXPECT_EQ(CharAt(80, 2), 'z');
}

TEST_F(AnsiRendererTest, AnEscapeInsideASequenceStartsANewOne) {
  SetCurrentAttribute(0x07);
  OutWrite("\x1b[31\x1b[1m");
  // The parameters are cleared only by "[": p1 of the second sequence is 1.
  EXPECT_EQ(CurrentAttribute(), 0x0F);
  OutWrite("\x1b[34");
  OutWrite("\x1b" "m");  // no "[": the parameter of the first sequence stays
  EXPECT_EQ(CurrentAttribute(), 0x09);
}

TEST_F(AnsiRendererTest, ASequenceSplitAcrossWrites) {
  OutWrite("\x1b");
  OutWrite("[1;3");
  EXPECT_TRUE(AnsiState().escape);
  OutWrite("6m!");
  EXPECT_EQ(CurrentAttribute(), 0x0B);
  EXPECT_EQ(AttrAt(1, 1), 0x0B);
  EXPECT_EQ(CharAt(1, 1), '!');
}

TEST_F(AnsiRendererTest, ParametersBeyondTheHundredthAreDropped) {
  // 150 parameters: the first is 1, the 101st would be 31; only the first
  // 100 are applied, and the sequence still ends at its final character.
  std::string seq = "\x1b[1";
  for (int i = 2; i <= 150; ++i) seq += i == 101 ? ";31" : ";0";
  SetCurrentAttribute(0x07);
  OutWrite(seq + ";1m*");
  EXPECT_FALSE(AnsiState().escape);
  EXPECT_LE(AnsiState().index, kAnsiParameterCount + 1);
  EXPECT_EQ(CurrentAttribute(), 0x07);  // the 0s after the 1 reset it; 31 and the last 1 are dropped
  EXPECT_EQ(CharAt(1, 1), '*');
  // A cursor sequence with too many parameters still reads the first two.
  std::string go = "\x1b[3;9";
  for (int i = 0; i < 200; ++i) go += ";5";
  OutWrite(go + "H");
  EXPECT_EQ(X(), 9);
  EXPECT_EQ(Y(), 3);
}

}  // namespace
}  // namespace vorn::test
