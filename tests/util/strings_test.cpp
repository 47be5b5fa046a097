/*
 * Checks the string helpers against tables of inputs and expected results: numbers as text,
 * repeating, padding, cutting, trimming, directory names and upper-casing. The tests share no
 * state, so they can run in any order. The tests of blanks and of upper-casing go through all 256
 * byte values, so a change to the class or case of a single byte shows.
 */
#include "util/strings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace vorn {
namespace {

TEST(NumberToText, Cases) {
  // Zero and the negative numbers here give "0", with no minus sign. The smallest value is written
  // as -2147483647 - 1 because 2147483648 alone does not fit a 32-bit int.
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
  // The width is a minimum: "7" at width 2 gains one fill character, while "123" at width 2 comes
  // back uncut.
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
    // Four bytes count as blank; CR and LF do not, so trimming leaves line ends alone.
    const bool blank = c == 0x00 || c == 0x09 || c == 0x20 || c == 0xFF;
    EXPECT_EQ(IsBlank(static_cast<char>(c)), blank) << c;
  }
  // Built by count, because a "\0" literal converted to a string would stop at the NUL and come
  // out empty.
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
  // Blanks around the name go first, so "   " ends as "". A bare "C:" gets no separator, since
  // "C:\" would name the root instead of the drive's current directory.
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
    // The expected byte starts as the byte itself; ASCII letters lose 32 (97 becomes 65), and the
    // accented pairs replace it last. Bytes in neither group must come back unchanged.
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

}  // namespace
}  // namespace vorn
