// The AVATAR framer alone: where each command ends, what a byte that opens
// no command is, and that the frame stays in a state it can be in.
#include "wire/avatar_frame.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/escaped.h"

namespace vorn {
namespace {

// One letter a step: t text, p text pair, i inside, c complete.
std::string Steps(AvatarFrame& f, const std::string& bytes) {
  std::string steps;
  for (char c : bytes) {
    switch (Feed(f, static_cast<std::uint8_t>(c))) {
      case AvatarStep::kText: steps += 't'; break;
      case AvatarStep::kTextPair: steps += 'p'; break;
      case AvatarStep::kInside: steps += 'i'; break;
      case AvatarStep::kComplete: steps += 'c'; break;
    }
  }
  return steps;
}

TEST(AvatarFrame, EachCommandEndsWhereItsBytesSay) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* steps;
    std::string completed;  // the frame's bytes after the last step
  };
  const Case cases[] = {
      {"text", "Ab\r", "ttt", ""},
      {"clear screen alone", "\x0C" "A", "ct", "\x0C"},
      {"repeat: character and count", "\x19" "x\x05" "A", "iict", "\x19x\x05"},
      {"colour", "\x16\x01\x1F", "iic", "\x16\x01\x1F"},
      {"blink: two bytes", "\x16\x02", "ic", "\x16\x02"},
      {"go to", "\x16\x08\x05\x0A", "iiic", "\x16\x08\x05\x0A"},
      {"scroll area", "\x16\x0A\x01\x02\x03\x04\x05", "iiiiiic", "\x16\x0A\x01\x02\x03\x04\x05"},
      {"repeat pattern: its third byte is its length", "\x16\x19\x02" "AB\x03", "iiiiic",
       "\x16\x19\x02" "AB\x03"},
      {"empty repeat pattern", std::string("\x16\x19\x00\x07", 4), "iiic", std::string("\x16\x19\x00\x07", 4)},
      {"a command's parameters are anything", "\x16\x01\x16", "iic", "\x16\x01\x16"},
      {"the byte after a command opens the next", "\x16\x01\x16\x16", "iici", ""},
      {"Ctrl-V before no command: both text, the byte opens nothing", "\x16\x0F\x16\x16\x01",
       "ipipt", ""},
      {"Ctrl-V before Ctrl-Y is no pair: the pattern", "\x16\x19", "ii", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AvatarFrame f;
    EXPECT_EQ(Steps(f, c.bytes), c.steps);
    if (!c.completed.empty()) {
      EXPECT_EQ(test::Escaped(std::string(reinterpret_cast<const char*>(f.bytes.data()), f.need)),
                test::Escaped(c.completed));
    }
  }
}

TEST(AvatarFrame, TheLongestPatternFitsAndAnyStreamKeepsTheFrameValid) {
  AvatarFrame f;
  std::string pattern = "\x16\x19\xFF" + std::string(255, 'x') + "\x02";
  const std::string steps = Steps(f, pattern);
  EXPECT_EQ(steps, std::string(kAvatarCommandMax - 1, 'i') + "c");
  EXPECT_EQ(f.need, kAvatarCommandMax);

  std::mt19937 rng(24);
  AvatarFrame g;
  for (int i = 0; i < 200000; ++i) {
    const int pick = std::uniform_int_distribution<int>(0, 7)(rng);
    const auto b = static_cast<std::uint8_t>(pick == 0   ? 0x16
                                             : pick == 1 ? 0x19
                                             : pick == 2 ? 0x0C
                                                         : std::uniform_int_distribution<int>(0, 31)(rng));
    Feed(g, b);
    ASSERT_TRUE(Valid(g)) << i;
    ASSERT_LT(g.length, kAvatarCommandMax);
  }
}

TEST(AvatarFrame, ValidRefusesStatesFeedNeverMakes) {
  AvatarFrame f;
  f.length = 1;
  f.bytes[0] = 'A';  // open, but not by a command byte
  EXPECT_FALSE(Valid(f));
  f.bytes[0] = 0x16;
  f.bytes[1] = 0x01;
  f.length = 2;
  f.need = 3;
  EXPECT_TRUE(Valid(f));
  f.length = 3;  // as long as its command: it would have completed
  EXPECT_FALSE(Valid(f));
  f.length = 2;
  f.need = 5;  // a length its bytes do not give
  EXPECT_FALSE(Valid(f));
}

}  // namespace
}  // namespace vorn
