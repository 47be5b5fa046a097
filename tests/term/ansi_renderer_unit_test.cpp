// The local ANSI renderer on its own, a character at a time, with no door
// started, no line and no output device: how it reads parameters, when a
// sequence is open, and what reaches the local screen.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "support/door_test.h"
#include "term/ansi_renderer.h"
#include "term/encoder.h"
#include "term/pipeline.h"

namespace vorn::test {
namespace {

class AnsiRendererUnitTest : public DoorTest {
 protected:
  static void Render(const std::string& text) {
    for (char c : text) RenderChar(static_cast<std::uint8_t>(c));
  }
};

TEST_F(AnsiRendererUnitTest, AMissingParameterAndAZeroTakeTheSameDefault) {
  struct Case {
    std::string seq;
    int x, y;  // the cursor afterwards, from column 10 of row 10
  };
  const Case cases[] = {
      {"\x1b[H", 1, 1},       {"\x1b[0;0H", 1, 1},  {"\x1b[;5H", 5, 1},    {"\x1b[7;H", 1, 7},
      {"\x1b[7;5f", 5, 7},    {"\x1b[7H", 1, 7},    {"\x1b[A", 10, 9},     {"\x1b[0A", 10, 9},
      {"\x1b[3A", 10, 7},     {"\x1b[B", 10, 11},   {"\x1b[C", 11, 10},    {"\x1b[0D", 9, 10},
      {"\x1b[99D", 1, 10},    {"\x1b[99B", 10, 25}, {"\x1b[255;255H", 80, 25},
      {"\x1b[2;3;4H", 3, 2},  // parameters beyond the second mean nothing here
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seq.substr(1));
    ConsoleGotoXY(10, 10);
    Render(c.seq);
    EXPECT_EQ(ConsoleWhereX(), c.x);
    EXPECT_EQ(ConsoleWhereY(), c.y);
    EXPECT_TRUE(RendererWritesPlainText());
  }
}

TEST_F(AnsiRendererUnitTest, ASequenceIsOpenFromItsEscapeToItsFinalCharacter) {
  const std::string seq = "\x1b[1;33;44m";
  for (std::size_t i = 0; i + 1 < seq.size(); ++i) {
    RenderChar(static_cast<std::uint8_t>(seq[i]));
    EXPECT_FALSE(RendererWritesPlainText()) << "after byte " << i;
    EXPECT_EQ(CurrentAttribute(), 0x07) << "nothing acts before the final character";
  }
  RenderChar('m');
  EXPECT_TRUE(RendererWritesPlainText());
  EXPECT_EQ(CurrentAttribute(), 0x1E);
  EXPECT_EQ(CallerAttribute(), 0x1E);
  EXPECT_EQ(ConsoleWhereX(), 1) << "no part of the sequence is shown";
}

// A "[" starts the parameters afresh, however many the sequence before had:
// the ones a new sequence leaves out read as 0.
TEST_F(AnsiRendererUnitTest, EveryParameterStartsAtZeroAfterTheBracket) {
  const struct {
    std::string before, seq;
    std::uint8_t attr;
  } cases[] = {
      {"\x1b[1;5;34;41m", "\x1b[;;;m", 0x07},         // four missing: four resets
      {"\x1b[1;5;34;41m", "\x1b[;;;44m", 0x17},
      {"\x1b[2;2;2;2;2;2;2;2;31m", "\x1b[;;;;;;;;32m", 0x02},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before.substr(1) + " " + c.seq.substr(1));
    SetCurrentAttribute(0x07);
    Render(c.before + c.seq);
    EXPECT_EQ(CurrentAttribute(), c.attr);
  }
}

TEST_F(AnsiRendererUnitTest, TextOutsideASequenceIsWrittenAtTheCursor) {
  ConsoleGotoXY(5, 3);
  Render("ab\x1b[31mc\r\nd");
  EXPECT_EQ(Console().screen.Char(2, 4), 'a');
  EXPECT_EQ(Console().screen.Char(2, 5), 'b');
  EXPECT_EQ(Console().screen.Char(2, 6), 'c');
  EXPECT_EQ(Console().screen.Attr(2, 5), 0x07);
  EXPECT_EQ(Console().screen.Attr(2, 6), 0x04);
  EXPECT_EQ(Console().screen.Char(3, 0), 'd') << "CR and LF act";
}

TEST_F(AnsiRendererUnitTest, SavedPositionOutlivesOtherSequences) {
  ConsoleGotoXY(12, 4);
  Render("\x1b[s\x1b[H\x1b[2J\x1b[1m\x1b[20;30H");
  Render("\x1b[u");
  EXPECT_EQ(ConsoleWhereX(), 12);
  EXPECT_EQ(ConsoleWhereY(), 4);
}

}  // namespace
}  // namespace vorn::test
