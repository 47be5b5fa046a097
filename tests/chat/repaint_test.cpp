#include <gtest/gtest.h>

#include "chat/repaint.h"
#include "chat_test_support.h"
#include "term/encoder.h"

namespace vorn::test {
namespace {

class RepaintTest : public ChatTest {
 protected:
  void SetUp() override {
    ChatTest::SetUp();
    door.ansi_enabled = true;
  }
};

// Everything sent after the clear-screen sequence.
std::string AfterClear(const std::string& sent) {
  const std::string clear = "\x1b[2J\x1b[H";
  const std::size_t p = sent.rfind(clear);
  return p == std::string::npos ? sent : sent.substr(p + clear.size());
}

TEST_F(RepaintTest, ABlankScreenGivesOnlyCursorMoves) {
  ConsoleSetTextAttr(7);
  ConsoleClrScr();
  fake.line.from_door.clear();
  RepaintCallerScreen();
  const std::string body = AfterClear(Sent());
  EXPECT_EQ(body.find(' '), std::string::npos) << body;
}

TEST_F(RepaintTest, TheCallerSeesTheLocalScreenAgain) {
  OutWrite("`a7:`s:");
  OutWrite("`a14:Hello `a31:World``");
  OutWrite("`g10,5:`a7:" + std::string(30, '=') + "`g1,7:x");
  const ScreenBuffer before = Console().screen;
  RepaintCallerScreen();
  for (int r = 0; r < 23; ++r) {
    for (int c = 0; c < 80; ++c) {
      if (r == 22 && c == 79) continue;
      ASSERT_EQ(Console().screen.Char(r, c), before.Char(r, c)) << r << "," << c;
      ASSERT_EQ(Console().screen.Attr(r, c), before.Attr(r, c)) << r << "," << c;
    }
  }
  EXPECT_NE(Sent().find("Hello"), std::string::npos);
}

TEST_F(RepaintTest, ControlGlyphsOnTheScreenDoNotActWhenRepainted) {
  ClearScreen();
  ConsoleForTests().screen.Char(0, 0) = 0x0C;  // would clear the screen
  ConsoleForTests().screen.Char(0, 1) = 0x01;  // would wait for Enter
  ConsoleForTests().screen.Char(0, 2) = 'k';
  RepaintCallerScreen();
  EXPECT_EQ(Console().screen.Char(0, 2), 'k');
  EXPECT_EQ(Console().screen.Char(0, 0), ' ');
}

// Runs of every kind come back cell for cell: blanks on a coloured
// background are written (only blanks on black are skipped), short runs of
// blanks between words stay, long runs of one character use the repeat
// code, and a run reaching the end of a row ends there.
TEST_F(RepaintTest, EveryKindOfRunComesBackCellForCell) {
  for (bool avatar : {false, true}) {
    SCOPED_TRACE(avatar ? "AVATAR" : "ANSI");
    door.ansi_enabled = !avatar;
    door.avatar_enabled = avatar;
    OutWrite("`a7:");
    ClearScreen();
    OutWrite("`g1,2:`a23:" + std::string(10, ' ') + "`a7:a   b" + std::string(30, 'x'));
    OutWrite("`g75,4:`a14:" + std::string(6, '=') + "`a112:" + std::string(20, '#'));
    OutWrite("`g1,23:`a7:" + std::string(79, '-'));
    OutWrite("`a30:`g40,9:");
    const ScreenBuffer before = Console().screen;
    const int x = ConsoleWhereX(), y = ConsoleWhereY();
    RepaintCallerScreen();
    for (int r = 0; r < 23; ++r) {
      for (int c = 0; c < 80; ++c) {
        if (r == 22 && c == 79) continue;
        ASSERT_EQ(Console().screen.Char(r, c), before.Char(r, c)) << r << "," << c;
        ASSERT_EQ(Console().screen.Attr(r, c), before.Attr(r, c)) << r << "," << c;
      }
    }
    EXPECT_EQ(ConsoleWhereX(), x);
    EXPECT_EQ(ConsoleWhereY(), y);
    EXPECT_EQ(CallerAttribute(), 30);
  }
}

}  // namespace
}  // namespace vorn::test
