// The PC character set against the C library's own CP437 converter, and the
// pictures of the control codes.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "util/cp437.h"

namespace vorn {
namespace {

// Encodes in one to three bytes, which covers code points below 0x10000 and so the whole character
// set. U+263A becomes E2 98 BA.
std::string Utf8(char32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

// Returns an empty string when the C library has no such converter, which the first test checks
// before comparing anything.
std::string IconvFrom437(unsigned char ch) {
  iconv_t cd = iconv_open("UTF-8", "CP437");
  if (cd == reinterpret_cast<iconv_t>(-1)) return "";
  char in[1] = {static_cast<char>(ch)};
  char out[8] = {};
  char* inp = in;
  char* outp = out;
  std::size_t inleft = 1, outleft = sizeof out;
  iconv(cd, &inp, &inleft, &outp, &outleft);
  iconv_close(cd);
  // iconv lowers outleft by the bytes it wrote, so the difference is the length of the result.
  return std::string(out, sizeof out - outleft);
}

TEST(Cp437, LettersAndGraphicsMatchTheCLibrary) {
  ASSERT_FALSE(IconvFrom437(0x80).empty()) << "no CP437 converter in the C library (its gconv modules)";
  for (int ch = 0x20; ch <= 0xFE; ++ch) {
    // Here the converter gives the control code, where Cp437ToUnicode gives a picture; the next
    // test covers it.
    if (ch == 0x7F) continue;
    EXPECT_EQ(Utf8(Cp437ToUnicode(static_cast<std::uint8_t>(ch))), IconvFrom437(static_cast<unsigned char>(ch)))
        << std::hex << ch;
  }
}

TEST(Cp437, ControlCodesArePictures) {
  struct Row {
    std::uint8_t ch;
    char32_t cp;
  };
  const Row rows[] = {{0x00, U' '}, {0x01, U'☺'}, {0x07, U'•'}, {0x08, U'◘'}, {0x0A, U'◙'},
                      {0x0D, U'♪'}, {0x1A, U'→'}, {0x1B, U'←'}, {0x1F, U'▼'}, {0x7F, U'⌂'},
                      {0xFF, U' '}};
  for (const Row& r : rows) EXPECT_EQ(Cp437ToUnicode(r.ch), r.cp) << int(r.ch);
  // No code reaches the terminal as a control character.
  for (int ch = 0; ch < 256; ++ch) {
    const char32_t cp = Cp437ToUnicode(static_cast<std::uint8_t>(ch));
    // Excludes the codes below 0x20, DEL, and the second control block from 0x80 to 0x9F.
    EXPECT_TRUE(cp >= 0x20 && cp != 0x7F && !(cp >= 0x80 && cp < 0xA0)) << std::hex << ch;
  }
}

TEST(Cp437, GlyphsAreTheUtf8OfTheCodePoints) {
  for (int ch = 0; ch < 256; ++ch) {
    const Utf8Glyph& g = Cp437Glyph(static_cast<std::uint8_t>(ch));
    // The bytes are taken by length, without relying on a closing zero.
    EXPECT_EQ(std::string(g.bytes, g.len), Utf8(Cp437ToUnicode(static_cast<std::uint8_t>(ch))));
  }
}

// Printable codes must survive the trip to Unicode and back. Anything without a typed equivalent
// gives -1, including the euro sign, which the set lacks.
TEST(Cp437, TypedCharactersGoBack) {
  for (int ch = 0x20; ch <= 0xFE; ++ch) {
    if (ch == 0x7F) continue;
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<std::uint8_t>(ch))), ch) << std::hex << ch;
  }
  EXPECT_EQ(UnicodeToCp437(0x00A0), 0xFF);
  // Pictures of control codes are not those control keys.
  EXPECT_EQ(UnicodeToCp437(U'☺'), -1);
  EXPECT_EQ(UnicodeToCp437(U'⌂'), -1);
  EXPECT_EQ(UnicodeToCp437(0x1B), -1);
  EXPECT_EQ(UnicodeToCp437(U'€'), -1);
}

}  // namespace
}  // namespace vorn
