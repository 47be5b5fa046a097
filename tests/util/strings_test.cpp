#include "util/strings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "console/console.h"
#include "support/door_test.h"

namespace vorn {
namespace {

using test::DoorTest;

TEST(NumberToText, Cases) {
  const struct {
    std::int32_t in;
    const char* out;
  } cases[] = {
      {0, "0"}, {-5, "0"}, {-2147483647 - 1, "0"}, {1, "1"}, {42, "42"},
      {1000, "1000"}, {2147483647, "2147483647"},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberToText(c.in), c.out) << c.in;
}

TEST(RepeatChar, Cases) {
  EXPECT_EQ(RepeatChar('x', 0), "");
  EXPECT_EQ(RepeatChar('-', 3), "---");
  EXPECT_EQ(RepeatChar('=', 255), std::string(255, '='));
  EXPECT_EQ(RepeatChar('=', -1), "");
  EXPECT_EQ(RepeatChar('=', 300).size(), 255u);  // a short string's limit
}

TEST(Pad, Cases) {
  const struct {
    const char* in;
    std::size_t width;
    char fill;
    const char* left;
    const char* right;
  } cases[] = {
      {"7", 2, '0', "07", "70"},
      {"123", 2, '0', "123", "123"},
      {"12", 2, '0', "12", "12"},
      {"", 3, '*', "***", "***"},
      {"ab", 0, '*', "ab", "ab"},
      {"ab", 5, ' ', "   ab", "ab   "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PadLeft(c.in, c.width, c.fill), c.left) << c.in << "/" << c.width;
    EXPECT_EQ(PadRight(c.in, c.width, c.fill), c.right) << c.in << "/" << c.width;
  }
  EXPECT_EQ(PadLeftSpaces("ab", 4), "  ab");
  EXPECT_EQ(PadRightSpaces("ab", 4), "ab  ");
  EXPECT_EQ(PadRightSpaces("abcde", 4), "abcde");
}

TEST(CutTo, Cases) {
  EXPECT_EQ(CutTo("abcdef", 3), "abc");
  EXPECT_EQ(CutTo("ab", 3), "ab");
  EXPECT_EQ(CutTo("abc", 0), "");
}

TEST(Blanks, IsBlankAndTrim) {
  for (int c = 0; c < 256; ++c) {
    const bool blank = c == 0x00 || c == 0x09 || c == 0x20 || c == 0xFF;
    EXPECT_EQ(IsBlank(static_cast<char>(c)), blank) << c;
  }
  const std::string nul(1, '\0');
  const struct {
    std::string in, left, right, both;
  } cases[] = {
      {" \t \t", "", "", ""},
      {"", "", "", ""},
      {"  a b  ", "a b  ", "  a b", "a b"},
      {"\xFF" "x" + nul, "x" + nul, "\xFFx", "x"},
      {"abc", "abc", "abc", "abc"},
      {"\xB0 ", "\xB0 ", "\xB0", "\xB0"},  // a box character is not a blank
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TrimLeft(c.in), c.left);
    EXPECT_EQ(TrimRight(c.in), c.right);
    EXPECT_EQ(Trim(c.in), c.both);
  }
}

TEST(LastChar, Cases) {
  EXPECT_EQ(LastChar(""), '\0');
  EXPECT_EQ(LastChar("abc"), 'c');
  EXPECT_EQ(LastChar("\\"), '\\');
}

TEST(DirWithBackslash, Cases) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},
      {"   ", ""},
      {"C:", "C:"},
      {"C:\\RA", "C:\\RA\\"},
      {"  D:\\X\\  ", "D:\\X\\"},
      {"RA", "RA\\"},
      {"/srv/bbs/ra", "/srv/bbs/ra/"},
      {"/srv/bbs/ra/", "/srv/bbs/ra/"},
      {" /srv/bbs ", "/srv/bbs/"},
      {"C:\\RA/", "C:\\RA/"},          // either separator ends a directory
      {"/srv\\ra\\", "/srv\\ra\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(DirWithBackslash(c.in), c.out) << "[" << c.in << "]";
}

TEST(UpCase, Table) {
  const struct {
    unsigned char in, out;
  } accented[] = {
      {0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F},
      {0x87, 0x80}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5},
  };
  for (int c = 0; c < 256; ++c) {
    unsigned char expect = static_cast<unsigned char>(c);
    if (c >= 'a' && c <= 'z') expect = static_cast<unsigned char>(c - 32);
    for (const auto& a : accented) {
      if (a.in == c) expect = a.out;
    }
    EXPECT_EQ(static_cast<unsigned char>(UpCaseChar(static_cast<char>(c))), expect) << c;
  }
  EXPECT_EQ(UpCase("c:\\ra\\node*n.log"), "C:\\RA\\NODE*N.LOG");
  EXPECT_EQ(UpCase("M\x81ller"), "M\x9aLLER");
}

TEST(TextToNumber, Cases) {
  const struct {
    const char* in;
    std::int32_t value;
    bool ok;
  } cases[] = {
      {" 42 ", 42, true},
      {"+5", 5, true},
      {"-17", -17, true},
      {"4x", 0, false},
      {"", 0, false},
      {"   ", 0, false},
      {"+", 0, false},
      {"-", 0, false},
      {"1 2", 0, false},
      {"0x10", 0, false},
      {"$10", 0, false},
      {"007", 7, true},
      {"2147483647", 2147483647, true},
      {"2147483648", 0, false},
      {"-2147483648", -2147483647 - 1, true},
      {"-2147483649", 0, false},
      {"99999999999999999999", 0, false},
      {"\t12\xFF", 12, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextToNumber(c.in), c.value) << "[" << c.in << "]";
    std::int32_t v = 99;
    EXPECT_EQ(ParseNumber(c.in, v), c.ok) << "[" << c.in << "]";
    EXPECT_EQ(v, c.value) << "[" << c.in << "]";
  }
}

TEST(Hex, ByteToHexAllValuesRoundTrip) {
  EXPECT_EQ(ByteToHex(0x00), "00");
  EXPECT_EQ(ByteToHex(0x1F), "1F");
  EXPECT_EQ(ByteToHex(0xA0), "A0");
  EXPECT_EQ(ByteToHex(0xFF), "FF");
  for (int v = 0; v < 256; ++v)
    EXPECT_EQ(HexToByte(ByteToHex(static_cast<std::uint8_t>(v))), v);
}

TEST(Hex, HexToByteCases) {
  const struct {
    const char* in;
    std::uint8_t out;
  } cases[] = {
      {"1f", 0x1F}, {"1G2", 0x12}, {"123", 0x23}, {"", 0x00},
      {"zz", 0x00}, {"ff", 0xFF}, {"a-b", 0xAB}, {"FFFF0", 0xF0},
  };
  for (const auto& c : cases) EXPECT_EQ(HexToByte(c.in), c.out) << c.in;
}

class ScreenAndClock : public DoorTest {};

TEST_F(ScreenAndClock, WriteToScreenPlacesCellsInTextAttr) {
  ConsoleState& con = ConsoleForTests();
  con.text_attr = 0x1E;
  con.cur_col = 3;
  con.cur_row = 4;
  const ScreenBuffer before = con.screen;
  con.dirty = false;
  WriteToScreen(10, 2, "Hi!");
  EXPECT_TRUE(con.dirty);
  EXPECT_EQ(con.cur_col, 3);
  EXPECT_EQ(con.cur_row, 4);
  ScreenBuffer expect = before;
  for (int i = 0; i < 3; ++i) {
    expect.Char(2, 10 + i) = static_cast<std::uint8_t>("Hi!"[i]);
    expect.Attr(2, 10 + i) = 0x1E;
  }
  EXPECT_EQ(con.screen, expect);
}

TEST_F(ScreenAndClock, WriteToScreenCutsAtColumn79) {
  ConsoleState& con = ConsoleForTests();
  con.text_attr = 0x07;
  const ScreenBuffer before = con.screen;
  WriteToScreen(75, 24, "0123456789");
  ScreenBuffer expect = before;
  for (int i = 0; i < 5; ++i) {
    expect.Char(24, 75 + i) = static_cast<std::uint8_t>('0' + i);
    expect.Attr(24, 75 + i) = 0x07;
  }
  EXPECT_EQ(con.screen, expect);  // nothing wrapped onto another row
}

TEST_F(ScreenAndClock, WriteToScreenAtMost80Characters) {
  ConsoleState& con = ConsoleForTests();
  con.text_attr = 0x4F;
  const ScreenBuffer before = con.screen;
  WriteToScreen(0, 3, std::string(100, 'Z'));
  for (int c = 0; c < 80; ++c) {
    EXPECT_EQ(con.screen.Char(3, c), 'Z');
    EXPECT_EQ(con.screen.Attr(3, c), 0x4F);
  }
  for (int r = 0; r < 25; ++r) {
    if (r == 3) continue;
    for (int c = 0; c < 80; ++c) EXPECT_EQ(con.screen.Char(r, c), before.Char(r, c));
  }
}

TEST_F(ScreenAndClock, WriteToScreenOffTheRightEdgeWritesNothing) {
  ConsoleState& con = ConsoleForTests();
  const ScreenBuffer before = con.screen;
  con.dirty = false;
  WriteToScreen(80, 0, "x");
  WriteToScreen(-1, 0, "x");
  EXPECT_EQ(con.screen, before);
  EXPECT_FALSE(con.dirty);
}

TEST_F(ScreenAndClock, WriteToScreenRowAbove24IsRunError255) {
  for (int row : {25, 200, -1}) {
    auto ending = EndingOf([&] { WriteToScreen(0, row, "x"); });
    ASSERT_TRUE(ending.has_value()) << row;
    EXPECT_EQ(ending->error_number, 255);
  }
}

TEST_F(ScreenAndClock, TodayDate) {
  const struct {
    int y, m, d;
    const char* out;
  } cases[] = {
      {2026, 12, 22, "12-22-26"},
      {1995, 3, 7, "03-07-95"},
      {2000, 1, 1, "01-01-00"},
      {2109, 10, 9, "10-09-09"},
  };
  for (const auto& c : cases) {
    fake.clock.SetDate(c.y, c.m, c.d);
    EXPECT_EQ(TodayDate(), c.out);
  }
}

TEST_F(ScreenAndClock, TimeOfDay) {
  fake.clock.SetTime(9, 5, 7);
  fake.clock.Advance(420);  // 42 hundredths
  EXPECT_EQ(TimeOfDay(), "09:05");
  EXPECT_EQ(TimeOfDay(true), "09:05:07");
  EXPECT_EQ(TimeOfDay(true, true), "09:05:07.42");
  EXPECT_EQ(TimeOfDay(false, true), "09:05.42");
  fake.clock.SetTime(23, 59, 59);
  EXPECT_EQ(TimeOfDay(true, true), "23:59:59.00");
  fake.clock.SetTime(0, 0, 0);
  EXPECT_EQ(TimeOfDay(true), "00:00:00");
}

}  // namespace
}  // namespace vorn
