#include "console/attribute.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace vorn {
namespace {

TEST(Attribute, ColoursMakeTheByteAndComeBackOutOfIt) {
  const struct {
    int foreground, background;
    std::uint8_t attr;
  } cases[] = {
      {kLightGrey, kBlack, 0x07}, {kBlack, kLightGrey, 0x70}, {kYellow, kBlue, 0x1E},
      {kWhite, kRed, 0x4F},       {kBlack, kBlack, 0x00},     {kLightCyan, kBrown, 0x6B},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Attribute(c.foreground, c.background), c.attr) << c.foreground << "/" << c.background;
    EXPECT_EQ(Foreground(c.attr), c.foreground) << int{c.attr};
    EXPECT_EQ(Background(c.attr), c.background) << int{c.attr};
    // Blink is neither colour.
    EXPECT_EQ(Foreground(c.attr | kBlink), c.foreground) << int{c.attr};
    EXPECT_EQ(Background(c.attr | kBlink), c.background) << int{c.attr};
  }
  EXPECT_EQ(kLightGreyOnBlack, 0x07);
  EXPECT_EQ(kBlackOnLightGrey, 0x70);
}

TEST(Attribute, TheColourMapTakesPcColoursToAnsiColoursAndBack) {
  // ANSI numbers its colours 0 black, 1 red, 2 green, 3 yellow, 4 blue,
  // 5 magenta, 6 cyan, 7 white; the PC has blue and red, cyan and brown the
  // other way round.
  const struct {
    std::uint8_t pc;
    std::uint8_t ansi;
  } cases[] = {
      {kBlack, 0}, {kRed, 1}, {kGreen, 2}, {kBrown, 3},
      {kBlue, 4},  {kMagenta, 5}, {kCyan, 6}, {kLightGrey, 7},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kColourMap[c.pc], c.ansi) << int{c.pc};
    EXPECT_EQ(kColourMap[c.ansi], c.pc) << int{c.ansi};
  }
}

}  // namespace
}  // namespace vorn
