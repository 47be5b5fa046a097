// The scanner of the interpreter's text on its own: what each byte comes
// to, written as a trace, and that every state it moves to is valid.
#include "term/code_scan.h"

#include <gtest/gtest.h>

#include <string>

#include "term/info_code_scan.h"

namespace vorn::test {
namespace {

std::string Trace(const InfoStep& s) {
  switch (s.kind) {
    case InfoKind::kNotMine: return "-";
    case InfoKind::kTaken: return ".";
    case InfoKind::kUserCode: return std::string("F") + s.letter;
    case InfoKind::kSystemCode: return std::string("K") + s.letter;
    case InfoKind::kColour: return "colour(" + std::string(s.text) + ")";
    case InfoKind::kTextNumber: return "text(" + std::string(s.text) + ")";
    case InfoKind::kFileName: return "file(" + std::string(s.text) + ")";
  }
  return "?";
}

std::string Trace(const TextStep& s) {
  switch (s.kind) {
    case TextKind::kNone: return ".";
    case TextKind::kText: return std::string(1, static_cast<char>(s.byte));
    case TextKind::kShowTyped: return "typed(" + std::string(s.chars) + ")";
    case TextKind::kShowAndRetake: return "cut(" + std::string(s.chars) + ")";
    case TextKind::kCode: return std::string("code ") + s.letter + "(" + std::string(s.chars) + ")";
    case TextKind::kWaitForEnter: return "enter";
    case TextKind::kWaitASecond: return "second";
    case TextKind::kBell: return "bell";
    case TextKind::kCommand: return "command(" + std::string(s.chars) + ")";
    case TextKind::kInfo: return "info " + Trace(s.info);
  }
  return "?";
}

// The trace of the bytes through a scanner, the steps apart by blanks; every
// state on the way must be valid.
template <typename Scan>
std::string TraceOf(Scan& s, const std::string& in) {
  std::string trace;
  for (char ch : in) {
    if (!trace.empty()) trace += ' ';
    trace += Trace(Feed(s, static_cast<std::uint8_t>(ch)));
    EXPECT_TRUE(Valid(s));
  }
  return trace;
}

TEST(InfoCodeScanTest, EachByteOfACodeAndWhatTheCodeComesTo) {
  struct Case {
    std::string in;
    std::string trace;
  };
  const Case cases[] = {
      {"a", "-"},
      {"\x06" "a", ". FA"},
      {"\x06" "\x0b", ". F\x0b"},  // the letter is any byte: Ctrl-K selects nothing
      {"\x0b" "w", ". KW"},
      {"\x0b" "\x87", ". K\x80"},  // a CP437 letter upper-cased
      {"\x0b" "[1f", ". . . colour(1F)"},
      {"\x0b" "]06" "8", ". . . . text(068)"},
      {"\x0b" "]ab" "c", ". . . . text(ABC)"},
      {"\x0b" "!news|x", ". . . . . . file(news) -"},
      {"\x0b" "!|", ". . file()"},
      {"\x0b" "x" "\x0b" "y", ". KX . KY"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    InfoCodeScan s;
    EXPECT_EQ(TraceOf(s, c.in), c.trace);
  }
}

TEST(InfoCodeScanTest, ALongFileNameIsCutAndTheScannerStaysValid) {
  InfoCodeScan s;
  Feed(s, 0x0B);
  Feed(s, '!');
  for (int i = 0; i < 300; ++i) {
    EXPECT_EQ(Feed(s, 'n').kind, InfoKind::kTaken);
    ASSERT_TRUE(Valid(s));
  }
  const InfoStep end = Feed(s, '|');
  EXPECT_EQ(end.kind, InfoKind::kFileName);
  EXPECT_EQ(end.text, std::string(kInfoFileNameMax, 'n'));
  EXPECT_TRUE(InfoCodeIdle(s));
}

TEST(InfoCodeScanTest, ValidRejectsStatesFeedNeverMakes) {
  InfoCodeScan colour;
  colour.open = InfoCodeScan::Open::kColour;
  colour.length = 2;
  InfoCodeScan long_name;
  long_name.open = InfoCodeScan::Open::kFileName;
  long_name.length = kInfoFileNameMax + 1;
  EXPECT_FALSE(Valid(colour));
  EXPECT_FALSE(Valid(long_name));
  EXPECT_TRUE(Valid(InfoCodeScan{}));
}

TEST(CodeScanTest, EachByteOfTextAndWhatItComesTo) {
  struct Case {
    std::string in;
    bool text_commands;
    std::string trace;
  };
  const Case cases[] = {
      {"ab", false, "a b"},
      {"`f14:", false, ". . . . code F(14)"},
      {"``", false, ". typed(`)"},
      {"`xq", false, ". . cut(`x)"},
      {"`x`", false, ". . typed(`x`)"},
      {"`f1\x01", false, ". . . cut(`f1)"},  // the Ctrl-A is fed again by whoever acts
      {"\x01\x17\x07\x1a", false, "enter second bell ."},
      {"\x18" "dir|", true, ". . . . command(dir)"},
      {"\x18" "d|", false, ". d |"},  // not allowed: the Ctrl-X is dropped, the rest shows
      {"\x18" "`a1:|", true, ". . . . code A(1) command()"},  // a code inside a command still acts
      {"\x0b" "`", false, "info . ."},  // a backtick opens a code even after Ctrl-K
      {"\x0b" "w" "x", false, "info . info KW x"},
      // Past ten characters the tenth stands for the colon.
      {"`a1234567890:", false, ". . . . . . . . . . . . code A(1234567)"},
      {"`", false, "."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    CodeScan s;
    s.text_commands = c.text_commands;
    EXPECT_EQ(TraceOf(s, c.in), c.trace);
  }
}

TEST(CodeScanTest, ACutShortCodeLeavesNothingOpenForTheByteFedAgain) {
  CodeScan s;
  Feed(s, '`');
  const TextStep cut = Feed(s, 0x01);
  EXPECT_EQ(cut.kind, TextKind::kShowAndRetake);
  EXPECT_TRUE(CodeScanIdle(s));
  EXPECT_EQ(Feed(s, 0x01).kind, TextKind::kWaitForEnter);
}

}  // namespace
}  // namespace vorn::test
