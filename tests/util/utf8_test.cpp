/*
 * Runs byte strings through the UTF-8 scanner and compares the step it reports for each byte, and
 * the code points it yields, with a table. One scanner carries its state from byte to byte, and a
 * byte that cuts a character short has to be fed a second time. A separate test builds scanner
 * states by hand to show which ones Valid refuses.
 */
#include "util/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

// Each byte's step as a letter: c a character, m more to come, n more to come
// of bytes that make no character, x no character, s cut short (and then the
// step of the same byte looked at afresh, as every reader does); the code
// points of the characters after them.
std::string Steps(const std::string& bytes, std::u32string& codes) {
  Utf8Scan s;
  std::string kinds;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const Utf8Step step = Feed(s, static_cast<std::uint8_t>(bytes[i]));
    EXPECT_TRUE(Valid(s)) << kinds.size();
    switch (step.kind) {
      case Utf8Kind::kChar: kinds += 'c'; codes += step.code; break;
      case Utf8Kind::kMore: kinds += 'm'; break;
      case Utf8Kind::kMoreNoChar: kinds += 'n'; break;
      case Utf8Kind::kNoChar: kinds += 'x'; break;
      case Utf8Kind::kCutShort:
        kinds += 's';
        EXPECT_EQ(s.left, 0) << "cut short: the scanner is outside a character again";
        // Cancels the loop's ++i so the same byte is fed again. This cannot repeat forever, since
        // a scanner outside a character has nothing to cut short: E2 82 41 gives m, m, s and then
        // c for the "A".
        --i;
        break;
    }
  }
  return kinds;
}

TEST(Utf8Scan, EachByteSaysWhereTheCharacterStands) {
  // A bad sequence is known at its second byte but still used up to its end: in E0 80 80 the first
  // 80h is below the A0h that E0h requires, giving n, and the last byte gives x. No code point is
  // added for it.
  const struct {
    const char* what;
    std::string bytes;
    std::string kinds;
    std::u32string codes;
  } cases[] = {
      {"ASCII, control bytes too", "a\x1b\x7f", "ccc", U"a\x1b\x7f"},
      {"two bytes", "\xC3\xA9", "mc", U"\u00E9"},
      {"the lowest two-byte character", "\xC2\x80", "mc", U"\u0080"},
      {"three bytes", "\xE2\x82\xAC", "mmc", U"\u20AC"},
      {"the lowest three-byte character", "\xE0\xA0\x80", "mmc", U"\u0800"},
      {"the last before the surrogates", "\xED\x9F\xBF", "mmc", U"\uD7FF"},
      {"four bytes", "\xF0\x9F\x98\x80", "mmmc", U"\U0001F600"},
      {"the last code point", "\xF4\x8F\xBF\xBF", "mmmc", U"\U0010FFFF"},
      {"overlong three bytes", "\xE0\x80\x80", "mnx", U""},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF", "mnnx", U""},
      {"a surrogate", "\xED\xA0\x80", "mnx", U""},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "mnnx", U""},
      {"C0 and C1 lead nothing", "\xC0\xAF\xC1\xBF", "xxxx", U""},
      {"F5h to FFh lead nothing", "\xF5\xFF", "xx", U""},
      {"a stray continuation byte", "\x80" "a", "xc", U"a"},
      {"cut short by ASCII", "\xE2\x82" "A", "mmsc", U"A"},
      {"cut short by a new lead byte", "\xC3\xC3\xA9", "msmc", U"\u00E9"},
      {"bytes that make no character, cut short", "\xE0\x80" "A", "mnsc", U"A"},
  };
  for (const auto& c : cases) {
    std::u32string codes;
    EXPECT_EQ(Steps(c.bytes, codes), c.kinds) << c.what;
    EXPECT_EQ(codes, c.codes) << c.what;
  }
}

TEST(Utf8Scan, ValidRefusesStatesFeedNeverLeaves) {
  EXPECT_TRUE(Valid(Utf8Scan{}));
  Utf8Scan bits_outside_a_character;
  bits_outside_a_character.code = 5;
  Utf8Scan too_many_left;
  // A four-byte lead leaves three bytes to come, the most there can be.
  too_many_left.left = 4;
  Utf8Scan too_many_bits;
  too_many_bits.left = 1;
  // With one byte left, the bits so far can reach 10FFFFh >> 6 = 43FFh at most, so 8000h would end
  // beyond the last code point.
  too_many_bits.code = 0x8000;
  Utf8Scan empty_range;
  empty_range.left = 2;
  empty_range.low = 0xA0;
  // With the low bound above the high one, no next byte could ever be accepted.
  empty_range.high = 0x9F;
  Utf8Scan no_character_outside_one;
  no_character_outside_one.no_character = true;
  for (const Utf8Scan& s :
       {bits_outside_a_character, too_many_left, too_many_bits, empty_range, no_character_outside_one}) {
    EXPECT_FALSE(Valid(s));
  }
}

}  // namespace
}  // namespace vorn
