// The AVATAR layer on its own, a byte at a time, with no door started, no
// line and no output device: what it passes on to the next stage, when a
// command is open, and what it does to the local screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "support/door_test.h"
#include "term/avatar_layer.h"
#include "term/encoder.h"
#include "term/pipeline.h"
#include "term/screen_row.h"
#include "wire/avatar_frame.h"

namespace vorn::test {
namespace {

class AvatarLayerUnitTest : public DoorTest {
 protected:
  // Feeds the bytes one by one; answers what the layer passed on, and
  // records after each byte whether a command was still open.
  std::string Feed(const std::string& bytes) {
    std::string passed;
    open_after.clear();
    for (char c : bytes) {
      AvatarLayer(static_cast<std::uint8_t>(c), passed);
      open_after.push_back(!AvatarLayerIdle());
    }
    return passed;
  }
  static std::string B(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s.push_back(static_cast<char>(b));
    return s;
  }
  static std::string Row(int r) { return ScreenRow(r); }

  std::vector<bool> open_after;
};

TEST_F(AvatarLayerUnitTest, EachCommandIsGatheredWholeAndNoneOfItPassesOn) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"clear screen", B({0x0C})},
      {"repeat character", B({0x19, 'x', 0x02})},
      {"attribute", B({0x16, 0x01, 0x1E})},
      {"blink", B({0x16, 0x02})},
      {"up", B({0x16, 0x03})},
      {"down", B({0x16, 0x04})},
      {"left", B({0x16, 0x05})},
      {"right", B({0x16, 0x06})},
      {"clear to end of line", B({0x16, 0x07})},
      {"go to", B({0x16, 0x08, 0x02, 0x03})},
      {"insert mode", B({0x16, 0x09})},
      {"scroll up", B({0x16, 0x0A, 0x01, 0x01, 0x01, 0x05, 0x50})},
      {"scroll down", B({0x16, 0x0B, 0x01, 0x01, 0x01, 0x05, 0x50})},
      {"clear area", B({0x16, 0x0C, 0x07, 0x02, 0x02})},
      {"fill area", B({0x16, 0x0D, 0x07, '#', 0x02, 0x02})},
      {"delete character", B({0x16, 0x0E})},
      {"repeat pattern", B({0x16, 0x19, 0x02, 'a', 'b', 0x01})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetLocalScreen();
    EXPECT_EQ(Feed(c.bytes), "");
    // Open from the first byte to the one before the last, closed by the
    // last.
    std::vector<bool> expected(c.bytes.size(), true);
    expected.back() = false;
    EXPECT_EQ(open_after, expected);
    EXPECT_EQ(Feed("z"), "z") << "ordinary text again";
  }
}

TEST_F(AvatarLayerUnitTest, CtrlVWithAByteThatMakesNoCommandPassesBothOnAsText) {
  for (int second = 0; second < 256; ++second) {
    if (AvatarCommandLength(static_cast<std::uint8_t>(second)) >= 0) continue;
    SCOPED_TRACE(second);
    EXPECT_EQ(Feed(B({0x16, second})), B({0x16, second}));
    EXPECT_FALSE(open_after.back());
  }
}

TEST_F(AvatarLayerUnitTest, ParameterBytesAreNeverTakenForCommands) {
  // Parameters that are themselves command bytes: an attribute of 16h, and
  // a go-to to row 0Ch (Ctrl-L) and column 19h (Ctrl-Y).
  EXPECT_EQ(Feed(B({0x16, 0x01, 0x16})), "");
  EXPECT_EQ(CurrentAttribute(), 0x16);
  EXPECT_EQ(Feed(B({0x16, 0x08, 0x0C, 0x19})), "");
  EXPECT_EQ(ConsoleWhereX(), 0x19);
  EXPECT_EQ(ConsoleWhereY(), 0x0C);
  EXPECT_EQ(Row(1), "") << "no clear screen, nothing repeated";
  EXPECT_EQ(Feed("ok"), "ok");
}

TEST_F(AvatarLayerUnitTest, CommandsActOnTheLocalScreenWithoutALine) {
  ConsoleGotoXY(1, 2);
  Feed(B({0x19, '*', 0x05}));
  EXPECT_EQ(Row(2), "*****");
  Feed(B({0x16, 0x01, 0x9E}));
  EXPECT_EQ(CurrentAttribute(), 0x1E) << "the blink bit is not taken from a colour";
  EXPECT_EQ(CallerAttribute(), 0x1E);
  Feed(B({0x16, 0x09}));
  EXPECT_TRUE(InsertMode());
  Feed(B({0x16, 0x06}));
  EXPECT_FALSE(InsertMode()) << "every other command ends insert mode";
  Feed(B({0x0C}));
  EXPECT_EQ(Row(2), "");
  EXPECT_EQ(CurrentAttribute(), 3);
}

TEST_F(AvatarLayerUnitTest, TheLongestPatternIsGatheredWithinItsBound) {
  // 255 pattern bytes and a count of 0: 259 bytes gathered, nothing shown.
  std::string command = B({0x16, 0x19, 0xFF}) + std::string(255, 'p') + B({0x00});
  EXPECT_EQ(Feed(command), "");
  EXPECT_EQ(command.size(), kAvatarCommandMax);
  EXPECT_FALSE(open_after.back());
  EXPECT_EQ(Row(1), "");
  // With a count the pattern is written out (here to the plain console,
  // no output device being bound).
  EXPECT_EQ(Feed(B({0x16, 0x19, 0x02, 'a', 'b', 0x03})), "");
  EXPECT_EQ(Row(1), "ababab");
}

}  // namespace
}  // namespace vorn::test
