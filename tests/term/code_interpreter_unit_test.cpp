// The inline-code interpreter on its own, a character at a time, with no
// door started, no line and no output device: what it passes on to the next
// stage, what it shows at once, when a code is open, and what it hands to the
// door's hook for a command in text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "support/door_state.h"
#include "support/door_test.h"
#include "term/code_interpreter.h"
#include "term/encoder.h"
#include "term/pipeline.h"
#include "term/screen_row.h"

namespace vorn::test {
namespace {

std::vector<std::string> commands_run;
void RecordCommand(const std::string& command) { commands_run.push_back(command); }

class CodeInterpreterUnitTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    commands_run.clear();
  }
  static std::string Interpret(const std::string& text) {
    std::string passed;
    for (char c : text) InterpretChar(static_cast<std::uint8_t>(c), passed);
    return passed;
  }
  // Row 1 of the local screen: what the interpreter showed itself, ahead
  // of what it passed on.
  static std::string Shown() { return ScreenRow(1); }
};

TEST_F(CodeInterpreterUnitTest, WhatPassesOnWhatShowsAtOnceAndWhatStaysOpen) {
  struct Case {
    std::string in;
    std::string passed;
    std::string shown;
    bool plain_after;  // no code open at the end
    std::uint8_t attr = 0x07;
  };
  const Case cases[] = {
      {"abc", "abc", "", true},
      {"a``b", "a`b", "", true},
      {"`f14:x", "x", "", true, 0x0E},
      {"`F12:", "", "", true, 0x0C},
      {"`b1:", "", "", true, 0x17},
      {"`xq", "q", "`x", true},         // a broken code shows as typed, ahead of the rest
      {"`q", "q", "`", true},           // no code letter: the backtick shows as typed
      {"`f1", "", "", false},           // still gathering
      {"`c:abc", "abc", "", true},      // centring is the transfer's, not the interpreter's
      {"a\x1a" "b", "ab", "", true},    // Ctrl-Z: end-of-file mark
      {"a\x07" "b", "ab", "", true},    // Ctrl-G rings the caller's terminal, which is none
      {"\x0b", "", "", false},          // Ctrl-K: an information code follows
      {"\x06", "", "", false},          // Ctrl-F: the same
      {"`\x1a!", "!", "`", true},       // a control character after a lone backtick acts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    ResetCodeInterpreter();
    ConsoleClrScr();
    SetCurrentAttribute(0x07);
    EXPECT_EQ(Interpret(c.in), c.passed);
    EXPECT_EQ(Shown(), c.shown);
    EXPECT_EQ(InterpreterPassesPlainText(), c.plain_after);
    EXPECT_EQ(CurrentAttribute(), c.attr);
  }
}

TEST_F(CodeInterpreterUnitTest, CursorCodesMoveTheLocalCursorWithoutADoor) {
  ConsoleGotoXY(10, 5);
  EXPECT_EQ(Interpret("`g+3,2:"), "");
  EXPECT_EQ(ConsoleWhereX(), 13);
  EXPECT_EQ(ConsoleWhereY(), 2);
  EXPECT_EQ(Interpret("`x-300:`y+30:"), "");
  EXPECT_EQ(ConsoleWhereX(), 1);
  EXPECT_EQ(ConsoleWhereY(), 25);
}

TEST_F(CodeInterpreterUnitTest, ACommandInTextGoesToTheDoorsHook) {
  struct Case {
    const char* what;
    bool allowed;                     // the host allows commands in text
    bool hook;                        // a hook is installed
    std::string in;
    std::string passed;
    std::vector<std::string> run;
  };
  const std::string long_command(100, 'c');
  const Case cases[] = {
      {"allowed", true, true, "a\x18prog one two|b", "ab", {"prog one two"}},
      {"two commands", true, true, "\x18one|\x18two|", "", {"one", "two"}},
      {"at most 80 characters", true, true, "\x18" + long_command + "|", "", {std::string(80, 'c')}},
      {"not allowed: the text shows", false, true, "a\x18prog|b", "aprog|b", {}},
      {"no hook: the command is dropped", true, false, "a\x18prog|b", "ab", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetCodeInterpreter();
    commands_run.clear();
    door.host_config.set_text_dos_commands(c.allowed);
    door.text_command_hook = c.hook ? &RecordCommand : nullptr;
    EXPECT_EQ(Interpret(c.in), c.passed);
    EXPECT_EQ(commands_run, c.run);
    EXPECT_TRUE(InterpreterPassesPlainText());
  }
}

TEST_F(CodeInterpreterUnitTest, CtrlAWaitsForEnterOnTheKeyboardAlone) {
  fake.keyboard.Type("xy\r");
  EXPECT_EQ(Interpret("a\x01" "b"), "ab");
  EXPECT_TRUE(fake.keyboard.keys.empty()) << "the keys up to Enter were read";
}

}  // namespace
}  // namespace vorn::test
