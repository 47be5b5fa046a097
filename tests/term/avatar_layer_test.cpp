#include <gtest/gtest.h>

#include "term/avatar_layer.h"
#include "term/pipeline_fixture.h"

namespace vorn::test {
namespace {

class AvatarLayerTest : public PipelineTest {
 protected:
  void SetUp() override {
    PipelineTest::SetUp();
    UseTerminal(Terminal::kAvatar);
  }
  static std::string B(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s.push_back(static_cast<char>(b));
    return s;
  }
  // Rows 1 to 5 filled with "A....", "B...." and so on.
  static void FillRows() {
    for (int r = 1; r <= 5; ++r) {
      ConsoleGotoXY(1, r);
      for (int c = 0; c < 10; ++c) ConsoleWriteChar(static_cast<std::uint8_t>('A' + r - 1));
    }
  }
};

struct ForwardCase {
  std::string in;
  std::string sent;  // everything the caller receives
  int x, y;          // the local cursor afterwards
};

TEST_F(AvatarLayerTest, CommandsReachTheCallerWholeAndMoveTheLocalCursor) {
  const ForwardCase cases[] = {
      {B({0x16, 0x08, 0x05, 0x0A}), B({0x16, 0x08, 0x05, 0x0A}), 10, 5},
      {B({0x16, 0x03}), B({0x16, 0x03}), 10, 9},
      {B({0x16, 0x04}), B({0x16, 0x04}), 10, 11},
      {B({0x16, 0x05}), B({0x16, 0x05}), 9, 10},
      {B({0x16, 0x06}), B({0x16, 0x06}), 11, 10},
      // A go-to outside the screen does nothing locally.
      {B({0x16, 0x08, 0x1E, 0x05}), B({0x16, 0x08, 0x1E, 0x05}), 10, 10},
      // Not a command: two ordinary characters (here shown as glyphs).
      {B({0x16, 0x0F}), B({0x16, 0x0F}), 12, 10},
      {B({0x16, 0x00}), B({0x16, 0x00}), 12, 10},
      // Text after a command is ordinary text again.
      {B({0x16, 0x06}) + "ab", B({0x16, 0x06}) + "ab", 13, 10},
  };
  for (const ForwardCase& c : cases) {
    ConsoleGotoXY(10, 10);
    Sent();
    OutWrite(c.in);
    EXPECT_EQ(Sent(), c.sent);
    EXPECT_EQ(X(), c.x);
    EXPECT_EQ(Y(), c.y);
    EXPECT_EQ(AvatarState().length, 0u);
  }
}

TEST_F(AvatarLayerTest, CursorStepsStopAtTheWindowEdge) {
  ConsoleGotoXY(1, 1);
  OutWrite(B({0x16, 0x03, 0x16, 0x05}));
  EXPECT_EQ(X(), 1);
  EXPECT_EQ(Y(), 1);
  ConsoleGotoXY(80, 25);
  OutWrite(B({0x16, 0x04, 0x16, 0x06}));
  EXPECT_EQ(X(), 80);
  EXPECT_EQ(Y(), 25);
}

TEST_F(AvatarLayerTest, ClearScreenByte) {
  OutWrite("text");
  SetCurrentAttribute(0x1F);
  SetInsertMode(true);
  Sent();
  OutWrite("\x0C");
  EXPECT_EQ(Sent(), B({0x16, 0x01, 0x03, 0x0C}));
  EXPECT_EQ(Row(1), "");
  EXPECT_EQ(AttrAt(40, 12), 3);
  EXPECT_EQ(CurrentAttribute(), 3);
  EXPECT_EQ(CallerAttribute(), 3);
  EXPECT_FALSE(InsertMode());
}

TEST_F(AvatarLayerTest, AttributeCommands) {
  OutWrite(B({0x16, 0x01, 0x9E}));
  EXPECT_EQ(CurrentAttribute(), 0x1E);  // bit 7 cleared
  EXPECT_EQ(CallerAttribute(), 0x1E);
  OutWrite(B({0x16, 0x02}));
  EXPECT_EQ(CurrentAttribute(), 0x9E);
  EXPECT_EQ(CallerAttribute(), 0x9E);
  OutWrite("x");
  EXPECT_EQ(AttrAt(1, 1), 0x9E);
}

TEST_F(AvatarLayerTest, ACommandSplitAcrossWrites) {
  OutWrite(B({0x16}));
  OutWrite(B({0x08, 0x07}));
  EXPECT_EQ(Sent(), "");
  OutWrite(B({0x14}) + "z");
  EXPECT_EQ(Sent(), B({0x16, 0x08, 0x07, 0x14}) + "z");
  EXPECT_EQ(CharAt(20, 7), 'z');
  // Split before the command is known.
  OutWrite(B({0x16}));
  OutWrite(B({0x0F}));
  EXPECT_EQ(Sent(), B({0x16, 0x0F}));
}

TEST_F(AvatarLayerTest, ParameterBytesNeverReachTheInterpreter) {
  // A backtick and a colon as parameters are no code.
  OutWrite(B({0x16, 0x08, '`', ':'}));
  EXPECT_EQ(Sent(), B({0x16, 0x08, '`', ':'}));
  OutWrite("ok");
  EXPECT_EQ(Sent(), "ok");
}

TEST_F(AvatarLayerTest, RepeatCharacter) {
  ConsoleGotoXY(1, 3);
  OutWrite(B({0x19, '*', 0x07}));
  EXPECT_EQ(Sent(), B({0x19, '*', 0x07}));
  EXPECT_EQ(Row(3), "*******");
  EXPECT_EQ(X(), 8);
}

TEST_F(AvatarLayerTest, ClearToEndOfLineAndClearArea) {
  FillRows();
  ConsoleGotoXY(4, 2);
  OutWrite(B({0x16, 0x07}));
  EXPECT_EQ(Row(2), "BBB");

  ConsoleGotoXY(2, 3);
  Sent();
  OutWrite(B({0x16, 0x0C, 0x9F, 0x02, 0x03}));
  EXPECT_EQ(Sent(), B({0x16, 0x0C, 0x9F, 0x02, 0x03}));
  EXPECT_EQ(Row(3), "C   CCCCCC");
  EXPECT_EQ(Row(4), "D   DDDDDD");
  EXPECT_EQ(Row(5), "EEEEEEEEEE");
  EXPECT_EQ(AttrAt(2, 3), 0x1F);
  EXPECT_EQ(AttrAt(4, 4), 0x1F);
  EXPECT_EQ(AttrAt(5, 4), 0x07);
  EXPECT_EQ(CurrentAttribute(), 0x1F);
  EXPECT_EQ(CallerAttribute(), 0x1F);
  EXPECT_EQ(X(), 2);  // the cursor does not move
  EXPECT_EQ(Y(), 3);
}

TEST_F(AvatarLayerTest, FillAreaEndsAtTheScreenEdge) {
  ConsoleGotoXY(78, 24);
  OutWrite(B({0x16, 0x0D, 0x2E, '#', 0x05, 0x06}));
  EXPECT_EQ(Row(24), std::string(77, ' ') + "###");
  EXPECT_EQ(Row(25), std::string(77, ' ') + "###");
  EXPECT_EQ(AttrAt(80, 25), 0x2E);
  EXPECT_EQ(CurrentAttribute(), 0x2E);

  // Above the status bar the area ends at row 23.
  door.exitinfo.set_status_line_page(1);
  ConsoleWindow(1, 1, 80, 23);
  ConsoleGotoXY(1, 22);
  OutWrite(B({0x16, 0x0D, 0x07, '+', 0x05, 0x02}));
  EXPECT_EQ(Row(23), "++");
  EXPECT_EQ(Row(24), std::string(77, ' ') + "###");

  // No rows or no columns: no cell changes.
  const ScreenBuffer before = Console().screen;
  OutWrite(B({0x16, 0x0D, 0x07, '@', 0x00, 0x05, 0x16, 0x0D, 0x07, '@', 0x05, 0x00}));
  EXPECT_EQ(Console().screen, before);
}

TEST_F(AvatarLayerTest, DeleteCharacter) {
  ConsoleGotoXY(1, 1);
  OutWrite("abcdef");
  SetCallerAttribute(0x1C);
  ConsoleGotoXY(3, 1);
  OutWrite(B({0x16, 0x0E}));
  EXPECT_EQ(Row(1), "abdef");
  EXPECT_EQ(AttrAt(80, 1), 0x1C);
  EXPECT_EQ(X(), 3);
}

TEST_F(AvatarLayerTest, InsertModeShiftsTheLineUntilTheNextCommand) {
  ConsoleGotoXY(1, 1);
  OutWrite("abcdef");
  ConsoleGotoXY(3, 1);
  OutWrite(B({0x16, 0x09}) + "XY");
  EXPECT_EQ(Row(1), "abXYcdef");
  EXPECT_TRUE(InsertMode());
  // Line ends, bells and backspaces do not open a cell.
  OutWrite("\b\a");
  EXPECT_EQ(Row(1), "abXYcdef");
  // Repeats keep insert mode; every other command ends it.
  OutWrite(B({0x19, '-', 0x01}));
  EXPECT_TRUE(InsertMode());
  OutWrite(B({0x16, 0x06}) + "Z");
  EXPECT_FALSE(InsertMode());
  EXPECT_EQ(Row(1), "abX-cZef");
}

TEST_F(AvatarLayerTest, InsertModeLosesTheLastColumn) {
  ConsoleGotoXY(1, 2);
  OutWrite(std::string(79, '.') + "!");
  ConsoleGotoXY(1, 2);
  OutWrite(B({0x16, 0x09}) + ">");
  EXPECT_EQ(Row(2), ">" + std::string(79, '.'));
}

TEST_F(AvatarLayerTest, ScrollAreaUpAndDown) {
  FillRows();
  ConsoleGotoXY(7, 9);
  // Rows 2 to 4, columns 1 to 5, one line up.
  OutWrite(B({0x16, 0x0A, 0x01, 0x02, 0x01, 0x04, 0x05}));
  EXPECT_EQ(Row(1), "AAAAAAAAAA");
  EXPECT_EQ(Row(2), "CCCCCBBBBB");
  EXPECT_EQ(Row(3), "DDDDDCCCCC");
  EXPECT_EQ(Row(4), "     DDDDD");
  EXPECT_EQ(Row(5), "EEEEEEEEEE");
  // The window and the cursor are put back.
  EXPECT_EQ(X(), 7);
  EXPECT_EQ(Y(), 9);
  EXPECT_EQ(Console().win_top, 1);
  EXPECT_EQ(Console().win_bottom, 25);
  EXPECT_EQ(Console().win_right, 80);

  // Two lines down over rows 1 to 5, columns 6 to 10.
  OutWrite(B({0x16, 0x0B, 0x02, 0x01, 0x06, 0x05, 0x0A}));
  EXPECT_EQ(Row(1), "AAAAA");
  EXPECT_EQ(Row(2), "CCCCC");
  EXPECT_EQ(Row(3), "DDDDDAAAAA");
  EXPECT_EQ(Row(4), "     BBBBB");
  EXPECT_EQ(Row(5), "EEEEECCCCC");
}

TEST_F(AvatarLayerTest, ScrollAreaEdgeCases) {
  FillRows();
  // 0 lines clears the area; corners of 0 count as 1.
  OutWrite(B({0x16, 0x0A, 0x00, 0x00, 0x00, 0x02, 0x03}));
  EXPECT_EQ(Row(1), "   AAAAAAA");
  EXPECT_EQ(Row(2), "   BBBBBBB");
  EXPECT_EQ(Row(3), "CCCCCCCCCC");
  // More lines than the area holds: blank.
  OutWrite(B({0x16, 0x0A, 0xFF, 0x03, 0x01, 0x04, 0xFF}));
  EXPECT_EQ(Row(3), "");
  EXPECT_EQ(Row(4), "");
  EXPECT_EQ(Row(5), "EEEEEEEEEE");
  // Corners the wrong way round: nothing scrolls.
  const ScreenBuffer before = Console().screen;
  OutWrite(B({0x16, 0x0A, 0x01, 0x05, 0x01, 0x01, 0x50}));
  EXPECT_EQ(Console().screen, before);
}

TEST_F(AvatarLayerTest, RepeatPatternRunsThroughThePipeline) {
  ConsoleGotoXY(1, 1);
  // The pattern "a`h:" three times: the code in it is interpreted.
  OutWrite(B({0x16, 0x19, 0x04, 'a', '`', 'h', ':', 0x03}));
  EXPECT_EQ(Row(1), "aaa");
  EXPECT_EQ(AttrAt(2, 1), 0x0F);
  // The command itself is not forwarded; its expansion is.
  EXPECT_EQ(Sent(), "a\x16\x01\x0F" "aa");
}

TEST_F(AvatarLayerTest, RepeatPatternOfEveryLength) {
  // Pattern lengths up to 255 complete: the buffer has room for the frame.
  for (int len : {0, 1, 251, 252, 255}) {
    ConsoleClrScr();
    Sent();
    std::string cmd = B({0x16, 0x19, len});
    for (int i = 0; i < len; ++i) cmd.push_back(static_cast<char>('a' + i % 26));
    cmd.push_back(2);
    OutWrite(cmd + "!");
    EXPECT_EQ(AvatarState().length, 0u) << len;
    const std::string sent = Sent();
    ASSERT_EQ(sent.size(), static_cast<std::size_t>(2 * len + 1)) << len;
    EXPECT_EQ(sent.back(), '!');
  }
}

TEST_F(AvatarLayerTest, RepeatPatternSplitAcrossWrites) {
  ConsoleGotoXY(1, 4);
  OutWrite(B({0x16, 0x19}));
  OutWrite(B({0x02, 'x'}));
  OutWrite(B({'y'}));
  EXPECT_EQ(Sent(), "");
  OutWrite(B({0x02}));
  EXPECT_EQ(Row(4), "xyxy");
  EXPECT_EQ(Sent(), "xyxy");
}

TEST_F(AvatarLayerTest, APatternInsideAPatternIsDropped) {
  ConsoleGotoXY(1, 1);
  // The outer pattern holds a complete inner pattern command and a dot.
  const std::string inner = B({0x16, 0x19, 0x01, 'z', 0xFF});
  OutWrite(B({0x16, 0x19, 0x06}) + inner + "." + B({0x02}));
  EXPECT_EQ(Row(1), "..");
  EXPECT_EQ(Sent(), "..");
  // Afterwards patterns work again.
  OutWrite(B({0x16, 0x19, 0x01, 'k', 0x03}));
  EXPECT_EQ(Row(1), "..kkk");
}

}  // namespace
}  // namespace vorn::test
