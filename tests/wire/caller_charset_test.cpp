// The translation for a UTF-8 caller: the door's output byte by byte, and
// the caller's keys.
#include "wire/caller_charset.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/escaped.h"
#include "util/cp437.h"

namespace vorn {
namespace {

std::string Glyph(std::uint8_t b) {
  const Utf8Glyph& g = Cp437Glyph(b);
  return std::string(g.bytes, g.len);
}

// Room gives the most bytes the input can turn into, so the buffer is made that large first and
// cut to the returned count afterwards. The translator is passed in, so a sequence or command
// begun in one call goes on in the next.
std::string Translate(Utf8Output& t, const std::string& in) {
  std::string out(Utf8Output::Room(in.size()), '\0');
  const std::size_t n = t.Translate(reinterpret_cast<const std::uint8_t*>(in.data()), in.size(),
                                    reinterpret_cast<std::uint8_t*>(out.data()));
  out.resize(n);
  return out;
}

// One piece of door output and the bytes the UTF-8 caller must receive for it.
struct OutputCase {
  const char* what;
  std::string in;
  std::string out;
};

// Each case is translated whole, then cut in two at every position, then a byte at a time. The
// three results must agree, which holds only if everything unfinished is kept in the translator
// between calls.
TEST(Utf8Output, EachByteAsTheLocalScreenTakesIt) {
  const std::string esc = "\x1b";
  const std::string can = "\x18";
  // A byte's meaning depends on where it stands. In 16 0C 1F 02 03 10 the attribute and the two
  // sizes pass as they are, while the 10h after the command is text and becomes its picture.
  // Parameters above 7Fh go out as characters, 9Fh as U+0192, so the stream stays UTF-8. Where the
  // local screen ends a sequence at a byte such as CR or C9h, CAN is sent in that byte's place,
  // which makes a terminal drop the sequence too.
  const OutputCase cases[] = {
      {"printable ASCII", "Aa1 ~", "Aa1 ~"},
      {"box drawing", "\xC9\xCD\xBB", "\u2554\u2550\u2557"},
      {"the selection list's arrows and mark", "\x1E\x1F\xAF", "\u25B2\u25BC\u00BB"},
      {"tab, NUL, house and FFh are glyphs", std::string("\t\0\x7F\xFF", 4), "\u25CB \u2302 "},
      {"pictures of control bytes", "\x01\x02\x0E\x1D", Glyph(1) + Glyph(2) + Glyph(0x0E) + Glyph(0x1D)},
      {"what the console acts on", "\r\n\b\a", "\r\n\b\a"},
      {"colour and cursor sequences", "\x1b[1;33mX\x1b[2J\x1b[H", "\x1b[1;33mX\x1b[2J\x1b[H"},
      {"a sequence begun anew", "\x1b[3\x1b[0m\xB0", "\x1b[3\x1b[0m\u2591"},
      {"a control byte ends a sequence", "\x1b[3\rX", "\x1b[3" + can + "X"},
      {"a high byte ends a sequence", "\x1b[\xC9\xC9", "\x1b[" + can + "\u2554"},
      {"ESC then a letter", "\x1b" "A\xC4", "\x1b" "A\u2500"},
      {"AVATAR clear screen", "\x16\x01\x03\x0C\xC4", "\x16\x01\x03\x0C\u2500"},
      {"AVATAR colour with blink", "\x16\x01\x0E\x16\x02", "\x16\x01\x0E\x16\x02"},
      {"AVATAR go to", "\x16\x08\x05\x0A\xDB", "\x16\x08\x05\x0A\u2588"},
      {"AVATAR parameter in the high half", "\x16\x01\x9F", "\x16\x01\u0192"},
      {"AVATAR clear area", "\x16\x0C\x1F\x02\x03\x10", "\x16\x0C\x1F\x02\x03" + Glyph(0x10)},
      {"AVATAR fill area", "\x16\x0D\x1F\xB1\x02\x03", "\x16\x0D\x1F\u2592\x02\x03"},
      {"AVATAR repeat", "\x19\xC4\x05\xC4", "\x19\u2500\x05\u2500"},
      {"AVATAR repeat pattern", "\x16\x19\x02" "AB\x03\xC9", "\x16\x19\x02" "AB\x03\u2554"},
      {"AVATAR command in a sequence", "\x1b[1\x16\x07;5m\x0F", "\x1b[1\x16\x07;5m" + Glyph(0x0F)},
      {"Ctrl-V before no command: text", "\x16\x0F" "A", Glyph(0x16) + Glyph(0x0F) + "A"},
      {"Ctrl-V before ESC", "\x16\x1b[0m", Glyph(0x16) + esc + "[0m"},
      {"Ctrl-V twice", "\x16\x16\x01", Glyph(0x16) + Glyph(0x16) + Glyph(0x01)},
  };
  for (const OutputCase& c : cases) {
    SCOPED_TRACE(c.what);
    Utf8Output whole;
    EXPECT_EQ(test::Escaped(Translate(whole, c.in)), test::Escaped(c.out));
    // Cut anywhere, in any number of calls: the same bytes.
    for (std::size_t cut = 1; cut < c.in.size(); ++cut) {
      // A cut right after a Ctrl-V is the hard one: it goes out raw before a command but as a
      // picture before ordinary text, so the first call cannot send it yet and must hold it for
      // the second.
      Utf8Output split;
      std::string out = Translate(split, c.in.substr(0, cut));
      out += Translate(split, c.in.substr(cut));
      EXPECT_EQ(test::Escaped(out), test::Escaped(c.out)) << "cut after " << cut;
    }
    Utf8Output bytewise;
    std::string out;
    for (char ch : c.in) out += Translate(bytewise, std::string(1, ch));
    EXPECT_EQ(test::Escaped(out), test::Escaped(c.out)) << "a byte at a time";
  }
}

TEST(Utf8Output, ADiscardedCommandDoesNotTakeTheTextAfterIt) {
  Utf8Output t;
  // The repeat command now has its character and still waits for its count.
  EXPECT_EQ(Translate(t, "\x19\xC4"), "\x19\u2500");
  t.Discarded();
  // Without Discarded the 05h would be taken as that count, as in the repeat case of the table
  // above. Here it is text and becomes a picture.
  EXPECT_EQ(Translate(t, "\x05\xC9"), Glyph(0x05) + "\u2554");
}

// Checks the shape of the stream: each lead byte must be followed by its number of continuation
// bytes. E2h masked with F0h is E0h, so it needs two more. Leads of four-byte characters are
// refused, because every CP437 glyph fits in three bytes at most.
bool ValidUtf8(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    const std::size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 0;
    // Also catches a character cut off at the end, so the string passed in must end on a whole
    // character.
    if (len == 0 || i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += len;
  }
  return true;
}

TEST(Utf8Output, AnyStreamStaysWithinItsRoomAndIsUtf8) {
  std::mt19937 rng(77);
  for (int round = 0; round < 2000; ++round) {
    // A new translator for each round, kept across its four pieces, so that commands and sequences
    // may run over from one piece into the next.
    Utf8Output t;
    std::string all;
    for (int piece = 0; piece < 4; ++piece) {
      // A length of 0 is possible, so empty input in the middle of a command is tried too.
      std::string in(std::uniform_int_distribution<int>(0, 40)(rng), '\0');
      for (char& c : in) {
        // Many command and sequence bytes, so that every state is reached.
        const int pick = std::uniform_int_distribution<int>(0, 9)(rng);
        c = static_cast<char>(pick == 0   ? 0x16
                              : pick == 1 ? 0x1B
                              : pick == 2 ? 0x19
                                          : std::uniform_int_distribution<int>(0, 255)(rng));
      }
      constexpr char kGuard = '\x5A';
      // Eight guard bytes follow the promised room. The returned count alone would not show a
      // write beyond it.
      std::string out(Utf8Output::Room(in.size()) + 8, kGuard);
      const std::size_t n = t.Translate(reinterpret_cast<const std::uint8_t*>(in.data()), in.size(),
                                        reinterpret_cast<std::uint8_t*>(out.data()));
      ASSERT_LE(n, Utf8Output::Room(in.size()));
      ASSERT_EQ(out.substr(Utf8Output::Room(in.size())), std::string(8, kGuard))
          << "written past the room";
      all += out.substr(0, n);
    }
    // Checked on the joined output, because the rule concerns the stream the caller receives.
    ASSERT_TRUE(ValidUtf8(all)) << test::Escaped(all);
  }
}

std::string Decode(Utf8KeyDecoder& d, const std::string& in) {
  std::string keys;
  for (unsigned char c : in) {
    // A negative answer means that this byte completes no key. The test is >= 0 and not > 0
    // because NUL is a key of its own, the first half of a scan code.
    const int k = d.Take(c);
    if (k >= 0) keys.push_back(static_cast<char>(k));
  }
  return keys;
}

// One run of bytes from the caller and the CP437 keys the door should get for it.
struct KeyCase {
  const char* what;
  std::string in;
  std::string keys;
};

TEST(Utf8KeyDecoder, CharactersBecomeTheirCp437Keys) {
  // A character without a CP437 key vanishes whole, while the byte that cuts one short is kept: E2
  // 95 71 gives "q". The arrow U+2191 and the face U+263A are the pictures of 18h and 01h, and
  // turning them into those bytes would press control keys the caller never typed.
  const KeyCase cases[] = {
      {"ASCII", "ab\r\x1b[A\x7f", "ab\r\x1b[A\x7f"},
      {"two bytes", "\xC3\xA9", "\x82"},
      {"three bytes", "\xE2\x95\x94\xE2\x96\x91", "\xC9\xB0"},
      {"no-break space", "\xC2\xA0", "\xFF"},
      {"no CP437 form: dropped", "\xE2\x82\xAC" "x", "x"},
      {"four bytes: dropped", "\xF0\x9F\x98\x80" "x", "x"},
      {"a picture is not a control key", "\xE2\x86\x91\xE2\x98\xBA" "x", "x"},
      {"cut short by ESC", "\xC3\x1b[A", "\x1b[A"},
      {"cut short by a key", "\xE2\x95q", "q"},
      {"cut short by a new character", "\xC3\xC3\xA9", "\x82"},
      {"stray continuation", "\x80\xBFx", "x"},
      {"overlong two bytes", "\xC0\xAF\xC1\x81x", "x"},
      {"overlong three bytes", "\xE0\x80\xAFx", "x"},
      {"surrogate", "\xED\xA0\x80x", "x"},
      {"beyond Unicode", "\xF4\x90\x80\x80x", "x"},
      {"bytes that begin nothing", "\xF5\xFE\xFFx", "x"},
      {"NUL and a scan code", std::string("\0H", 2), std::string("\0H", 2)},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.what);
    Utf8KeyDecoder d;
    EXPECT_EQ(test::Escaped(Decode(d, c.in)), test::Escaped(c.keys));
    // Every case ends outside a character, so dropped and broken ones must leave nothing waiting
    // either.
    EXPECT_FALSE(d.pending());
  }
}

TEST(Utf8KeyDecoder, ACharacterCutAcrossReadsWaitsForItsRest) {
  // One decoder for all three reads: E2 95 94 is U+2554, which is C9h in CP437, and the key
  // appears only with the last byte.
  Utf8KeyDecoder d;
  EXPECT_EQ(Decode(d, "\xE2"), "");
  EXPECT_TRUE(d.pending());
  EXPECT_EQ(Decode(d, "\x95"), "");
  EXPECT_EQ(Decode(d, "\x94"), "\xC9");
  EXPECT_FALSE(d.pending());
}

TEST(CharsetSetting, Names) {
  // The names are tried in an order that makes each success change s. Starting with "auto" would
  // prove nothing, since s already holds that value.
  CharsetSetting s = CharsetSetting::kAuto;
  EXPECT_TRUE(ParseCharsetSetting("utf8", s));
  EXPECT_EQ(s, CharsetSetting::kUtf8);
  EXPECT_TRUE(ParseCharsetSetting("cp437", s));
  EXPECT_EQ(s, CharsetSetting::kCp437);
  EXPECT_TRUE(ParseCharsetSetting("auto", s));
  EXPECT_EQ(s, CharsetSetting::kAuto);
  // Names must match exactly: upper case, a hyphen or a trailing blank is enough to be refused.
  for (const char* bad : {"", "UTF8", "utf-8", "latin1", "utf8 "}) {
    EXPECT_FALSE(ParseCharsetSetting(bad, s)) << bad;
  }
  EXPECT_STREQ(CharsetValue(CallerCharset::kUtf8), "utf8");
  EXPECT_STREQ(CharsetValue(CallerCharset::kCp437), "cp437");
}

}  // namespace
}  // namespace vorn
