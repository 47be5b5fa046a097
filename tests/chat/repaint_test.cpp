#include <gtest/gtest.h>

#include "chat/chat.h"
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
  Console().screen.Char(0, 0) = 0x0C;  // would clear the screen
  Console().screen.Char(0, 1) = 0x01;  // would wait for Enter
  Console().screen.Char(0, 2) = 'k';
  RepaintCallerScreen();
  EXPECT_EQ(Console().screen.Char(0, 2), 'k');
  EXPECT_EQ(Console().screen.Char(0, 0), ' ');
}

}  // namespace
}  // namespace vorn::test
