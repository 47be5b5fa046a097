/*
 * Checks the conversions between text and numbers with tables of edge cases. AppendDigit takes one
 * digit at a time, ParseDigits a whole run of digits, and TextToNumber and ParseNumber signed text
 * with blanks around it. They differ on bad input: the first two leave the caller's value alone,
 * while the signed pair gives 0. The hex cases cover both directions between a byte and its two
 * digits.
 */
#include "util/numbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace vorn {
namespace {

// A digit is taken only if before * base + digit stays within max, as in 12 * 10 + 7 = 127; a
// refusal leaves the value unchanged. The rows at the top of the range would wrap if the limit
// were tested after a 32-bit multiplication: 429496729 * 10 + 6 is 2 to the power 32.
TEST(AppendDigit, Cases) {
  constexpr std::uint32_t kAll = 0xFFFFFFFFu;
  const struct {
    std::uint32_t before;
    char ch;
    unsigned base;
    std::uint32_t max;
    bool ok;
    std::uint32_t after;
  } cases[] = {
      {12, '7', 10, 255, true, 127},
      {25, '5', 10, 255, true, 255},        // the limit itself is taken
      {25, '6', 10, 255, false, 25},        // one past it is not
      {26, '0', 10, 255, false, 26},
      {0, '0', 10, 0, true, 0},
      {0, '1', 10, 0, false, 0},
      {0, '/', 10, 255, false, 0},          // the bytes either side of the digits
      {0, ':', 10, 255, false, 0},
      {0, 'a', 10, 255, false, 0},          // a hex digit is no decimal one
      {0, 'a', 16, 255, true, 10},
      {15, 'F', 16, 255, true, 255},
      {15, 'f', 16, 254, false, 15},
      {0, 'g', 16, 255, false, 0},
      {0, 'G', 16, 255, false, 0},
      {0, '@', 16, 255, false, 0},
      {0, '`', 16, 255, false, 0},
      {429496729, '5', 10, kAll, true, kAll},  // no overflow at the top of the range
      {429496729, '6', 10, kAll, false, 429496729},
      {0x0FFFFFFF, 'F', 16, kAll, true, kAll},
      {0x10000000, '0', 16, kAll, false, 0x10000000},
  };
  for (const auto& c : cases) {
    std::uint32_t value = c.before;
    EXPECT_EQ(AppendDigit(value, static_cast<std::uint8_t>(c.ch), c.base, c.max), c.ok)
        << c.before << " " << c.ch << " base " << c.base << " max " << c.max;
    EXPECT_EQ(value, c.after) << c.before << " " << c.ch;
  }
}

// Digits only: signs, blanks and a 0x prefix are refused, and so is an empty text.
TEST(ParseDigits, Cases) {
  const struct {
    const char* in;
    std::uint32_t max;
    bool ok;
    std::uint32_t value;
  } cases[] = {
      {"0", 65535, true, 0},
      {"2323", 65535, true, 2323},
      {"65535", 65535, true, 65535},
      {"65536", 65535, false, 0},
      {"0000000007", 65535, true, 7},      // ten characters
      {"00000000007", 65535, false, 0},    // eleven are too many, whatever their value
      {"4294967295", 0xFFFFFFFFu, true, 0xFFFFFFFFu},
      {"4294967296", 0xFFFFFFFFu, false, 0},
      {"2147483647", 2147483647, true, 2147483647},
      {"2147483648", 2147483647, false, 0},
      {"", 65535, false, 0},
      {"+1", 65535, false, 0},
      {"-1", 65535, false, 0},
      {" 1", 65535, false, 0},
      {"1 ", 65535, false, 0},
      {"12a", 65535, false, 0},
      {"0x10", 65535, false, 0},
  };
  for (const auto& c : cases) {
    // No row expects 4242, so a write on failure, even of 0, is noticed.
    std::uint32_t value = 4242;
    EXPECT_EQ(ParseDigits(c.in, c.max, value), c.ok) << "[" << c.in << "]";
    // A text that is not a number leaves the value as it was.
    EXPECT_EQ(value, c.ok ? c.value : 4242u) << "[" << c.in << "]";
  }
}

// Blanks around the number are skipped, and the last row has a tab and 0xFF treated likewise; a
// blank inside is an error. The lowest value is spelled -2147483647 - 1 because 2147483648 does
// not fit an int.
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
      {"12a", 0, false},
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
    // Starting from 99 shows that a failed ParseNumber sets the value to 0, where ParseDigits
    // would keep it.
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
  // Every byte value is tried, so both hex digits pass through all sixteen values.
  for (int v = 0; v < 256; ++v)
    EXPECT_EQ(HexToByte(ByteToHex(static_cast<std::uint8_t>(v))), v);
}

// Characters that are not hex digits are skipped and the last two digits win: "1G2" gives 0x12 and
// "123" gives 0x23. With no digits the result is 0.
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

}  // namespace
}  // namespace vorn
