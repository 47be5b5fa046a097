// The scanner of the caller's keys on its own: what a terminal's bytes come
// to, and what bytes whose wait gave up come to.
#include "input/caller_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn::test {
namespace {

// The keys the bytes come to; "+" where a byte must still come, "|" where
// the wait for it gives up.
std::string Keys(const std::string& in) {
  CallerKeyScan scan;
  std::string out;
  for (char c : in) {
    if (c == '|') {
      const CallerKeyStep step = Finish(scan);
      out.append(reinterpret_cast<const char*>(step.keys), step.count);
      continue;
    }
    const CallerKeyStep step = Feed(scan, static_cast<std::uint8_t>(c));
    EXPECT_TRUE(Valid(scan));
    if (step.kind == CallerKeyKind::kNeedByte) {
      out += '+';
    } else {
      out.append(reinterpret_cast<const char*>(step.keys), step.count);
    }
  }
  return out;
}

TEST(CallerKeyScanTest, TerminalBytesBecomePcKeys) {
  using namespace std::string_literals;
  struct Case {
    std::string in;
    std::string keys;
  };
  const Case cases[] = {
      {"a", "a"},
      {"\x01"s, "\0\x73"s},                 // Ctrl-A: Ctrl-Left
      {"\x7f"s, "\0\x53"s},                 // DEL: Del
      {"\x07"s, "\0\x53"s},                 // Ctrl-G: Del
      {"\0\x3b"s, "+\0\x3b"s},              // a PC code passes as it is
      {"\0\0"s, "+\0\0"s},
      {"\0|"s, "+"s},                       // a lone 00h comes to nothing
      {"\x1b|"s, "+\x1b"s},                 // a lone ESC to itself
      {"\x1bx"s, "+\x1bx"s},
      {"\x1b[A"s, "++\0\x48"s},
      {"\x1b[K"s, "++\0\x4f"s},
      {"\x1b[Z"s, "++\x1b[Z"s},             // no cursor key: the bytes as they came
      {"\x1b[\x1b"s, "++\x1b[\x1b"s},
      {"\x1b[|"s, "++\x1b["s},
      {"\x1b\x1b[B"s, "+\x1b\x1b" "[B"s},   // the second ESC goes with the first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(Keys(c.in), c.keys);
  }
}

}  // namespace
}  // namespace vorn::test
