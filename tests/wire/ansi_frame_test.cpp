// The ANSI framer alone, in both its readings: where each sequence ends,
// what breaks one off, and that the frame stays in a state it can be in.
#include "wire/ansi_frame.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace vorn {
namespace {

// One letter a step: t text, o open, p parameter, i intermediate, f final,
// b broken, s string byte, e string end.
std::string Steps(AnsiFrame& f, const std::string& bytes) {
  // Every byte adds exactly one letter, so a letter's position in the result is its byte's
  // position in the input.
  std::string steps;
  for (char c : bytes) {
    switch (Feed(f, static_cast<std::uint8_t>(c))) {
      case AnsiStep::kText: steps += 't'; break;
      case AnsiStep::kOpen: steps += 'o'; break;
      case AnsiStep::kParameter: steps += 'p'; break;
      case AnsiStep::kIntermediate: steps += 'i'; break;
      case AnsiStep::kFinal: steps += 'f'; break;
      case AnsiStep::kBroken: steps += 'b'; break;
      case AnsiStep::kStringByte: steps += 's'; break;
      case AnsiStep::kStringEnd: steps += 'e'; break;
    }
  }
  return steps;
}

// One input with the steps expected from each reading, so the places where the two differ stand
// side by side.
struct Case {
  const char* what;
  std::string bytes;
  const char* door_screen;
  const char* terminal;
};

TEST(AnsiFrame, EachReadingEndsASequenceWhereItsScreenDoes) {
  // After ESC, the door screen counts "[" as a parameter and the terminal as a second opening
  // byte. A CR inside a sequence is the final byte for the door screen but breaks the sequence for
  // the terminal. Literals such as "\x1b" "AB" are split because A and B are hex digits and would
  // join the escape.
  const Case cases[] = {
      {"text", "ab\r", "ttt", "ttt"},
      {"colour", "\x1b[1;33mX", "opppppft", "ooppppft"},
      {"ESC and a letter", "\x1b" "AB", "oft", "oft"},
      {"a new sequence inside one", "\x1b[3\x1b[0m", "oppoppf", "oopbttt"},
      {"a control byte as the final", "\x1b[3\rX", "oppft", "oopbt"},
      {"a high byte in a sequence", "\x1b[\xC9x", "opft", "oobt"},
      {"a mode sequence", "\x1b[?25hX", "opiiift", "oopppft"},
      {"a mode sequence ends at \"[\"", "\x1b[?[", "opif", "oopf"},
      {"an intermediate byte", "\x1b[1 q", "oppif", "oopif"},
      {"a parameter after an intermediate", "\x1b[ 1m", "opiif", "ooipf"},
      {"a title string up to BEL", "\x1b]0;t\x07X", "ofttttt", "osssset"},
      {"a string up to ESC backslash", "\x1bP1\x1b\\X", "oftoft", "ossset"},
      {"ESC BEL inside a string ends it", "\x1b_\x1b\x07", "ofof", "osse"},
      {"ESC ESC in a terminal is a sequence of two", "\x1b\x1b[m", "oopf", "oftt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A default frame reads as the door screen does; the terminal reading has to be asked for.
    AnsiFrame door;
    AnsiFrame terminal{AnsiReading::kTerminal};
    EXPECT_EQ(Steps(door, c.bytes), c.door_screen);
    EXPECT_EQ(Steps(terminal, c.bytes), c.terminal);
  }
}

TEST(AnsiFrame, AKeySequenceStartsInTheControlSequence) {
  // Starts as if ESC and "[" had already been taken, so the "1" is a parameter and not text.
  AnsiFrame f{AnsiReading::kTerminal, AnsiPart::kCsi};
  EXPECT_EQ(Steps(f, "1;5P"), "pppf");
  EXPECT_FALSE(f);
}

TEST(AnsiFrame, AbortEndsTheSequence) {
  AnsiFrame f;
  EXPECT_EQ(Steps(f, "\x1b[12"), "oppp");
  EXPECT_TRUE(f);
  Abort(f);
  EXPECT_FALSE(f);
  // The same bytes would have been a parameter and a final had the sequence still been open.
  EXPECT_EQ(Steps(f, "3m"), "tt");
}

TEST(AnsiFrame, AnyStreamKeepsEitherReadingValid) {
  std::mt19937 rng(24);
  AnsiFrame door;
  AnsiFrame terminal{AnsiReading::kTerminal};
  // Bytes that open, continue or end sequences. The array holds 13 elements with its closing NUL,
  // so the index range 0 to 12 below can pick the NUL as well.
  const char kPick[] = "\x1b[;0?! ]P\\\x07m";
  for (int i = 0; i < 200000; ++i) {
    // About three bytes in four come from kPick and the rest from the full range; evenly random
    // bytes would seldom get deep into a sequence.
    const auto b = static_cast<std::uint8_t>(std::uniform_int_distribution<int>(0, 3)(rng) == 0
                                                 ? std::uniform_int_distribution<int>(0, 255)(rng)
                                                 : kPick[std::uniform_int_distribution<int>(0, 12)(rng)]);
    // Both frames take the same byte and are checked after each one, so a failure names the first
    // step that left a bad state.
    Feed(door, b);
    Feed(terminal, b);
    ASSERT_TRUE(Valid(door)) << i;
    ASSERT_TRUE(Valid(terminal)) << i;
  }
  AnsiFrame made{AnsiReading::kDoorScreen, AnsiPart::kString};
  EXPECT_FALSE(Valid(made));  // the local screen knows no string sequences
}

}  // namespace
}  // namespace vorn
