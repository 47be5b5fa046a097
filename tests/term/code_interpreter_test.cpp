/*
 * Sends text through OutWrite and compares two results: what the local screen shows, with its
 * cursor and colour, and what bytes the caller receives. The text holds backtick codes, control
 * characters and commands introduced by Ctrl-X. Interpreter state lasts from one write to the
 * next, so a code or command may be split over several calls, and a test that leaves one open has
 * to reset before it reuses the interpreter. Sent() hands over the caller's bytes and empties the
 * buffer, so a bare call discards what the setup produced.
 */
#include <gtest/gtest.h>

#include <vector>

#include "input/key_input.h"
#include "platform/files.h"
#include "state/exitinfo_record.h"
#include "support/temp_dir.h"
#include "term/code_interpreter.h"
#include "term/pipeline_fixture.h"

namespace vorn::test {
namespace {

class CodeInterpreterTest : public PipelineTest {};

struct TextCase {
  std::vector<std::string> writes;  // one write call each
  std::string shown;                // row 1 of the local screen
  std::string sent;                 // what the caller receives
};

TEST_F(CodeInterpreterTest, BacktickCodesAndWhatShowsAsTyped) {
  // Numbers are reduced before use. Background 9 sends the same 44 as background 1, since 9 mod 8
  // is 1. Attribute -226 plus 256 is 30, or 1Eh, so it sends the same bytes as `a30:.
  const TextCase cases[] = {
      {{"a``b"}, "a`b", "a`b"},
      {{"a`qb"}, "a`qb", "a`qb"},
      {{"`f8x"}, "`f8x", "`f8x"},
      {{"`:"}, "`:", "`:"},
      {{"`f`"}, "`f`", "`f`"},
      {{"x`"}, "x", "x"},  // an open code shows nothing yet
      {{"````"}, "``", "``"},
      {{"`f14:hi"}, "hi", "\x1b[1;33mhi"},
      {{"`F14:hi"}, "hi", "\x1b[1;33mhi"},
      {{"`f", "12:", "z"}, "z", "\x1b[1;31mz"},
      {{"`", "`"}, "`", "`"},
      {{"`c:abc"}, std::string(39, ' ') + "abc", "\x1b[39Cabc"},
      {{"x`c:abc"}, "xabc", "xabc"},  // elsewhere the centre code does nothing
      {{"`h:`l:."}, ".", "\x1b[1m\x1b[0m."},
      {{"`b1:"}, "", "\x1b[44m"},
      {{"`b9:"}, "", "\x1b[44m"},
      {{"`f8:`b0:"}, "", "\x1b[1;30m"},
      {{"`a30:"}, "", "\x1b[1;33;44m"},
      {{"`a-226:"}, "", "\x1b[1;33;44m"},  // the low byte of the 16-bit value
      {{"`x1,2:y"}, "y", "y"},             // not a number: 0, taken as 1
      {{"`d45,3:"}, "---", "---"},
      {{"`d45:"}, "-", "-"},               // no count: one
      {{"`d45,0:"}, "", ""},
      {{"`e:"}, "", "\x1b[K"},
      // A control character after a lone backtick still acts.
      {{"`\x07!"}, "`!", "`\x07!"},
      {{"`\x1a!"}, "`!", "`!"},
      // Ten characters at most: the tenth stands for the colon.
      {{"`x12345678901:"}, "", "\x1b[79C"},
      {{"`f1234567890:x"}, "x", "\x1b[1;5mx"},
  };
  for (const TextCase& c : cases) {
    // Some rows, such as "x`", end with a code still open, which would swallow the start of the
    // next row.
    ResetCodeInterpreter();
    ConsoleClrScr();
    // Colour sequences are sent as a difference from the caller's present attribute, so both
    // attributes start at 7. From there `f8:`b0: sends one sequence, because background 0 changes
    // nothing.
    SetCurrentAttribute(7);
    SetCallerAttribute(7);
    Sent();
    for (const std::string& w : c.writes) OutWrite(w);
    EXPECT_EQ(Row(1), c.shown) << c.writes[0];
    EXPECT_EQ(Sent(), c.sent) << c.writes[0];
  }
}

// Until the colon arrives nothing changes locally and nothing is sent. Then 12 becomes 0Ch on the
// unchanged background 0, and a gathered length of 0 marks the code as closed.
TEST_F(CodeInterpreterTest, ASplitCodeActsOnceWhenTheColonArrives) {
  OutWrite("`f");
  EXPECT_EQ(CurrentAttribute(), 0x07);
  OutWrite("12");
  EXPECT_EQ(CurrentAttribute(), 0x07);
  EXPECT_EQ(Sent(), "");
  OutWrite(":");
  EXPECT_EQ(CurrentAttribute(), 0x0C);
  EXPECT_EQ(Sent(), "\x1b[1;31m");
  EXPECT_EQ(CodeInterpreter().code.length, 0u);
}

TEST_F(CodeInterpreterTest, TheAttributeCodeIgnoresPlainCallers) {
  UseTerminal(Terminal::kPlain);
  OutWrite("`a30:");
  EXPECT_EQ(CurrentAttribute(), 0x07);
  OutWrite("`f14:");  // foreground changes locally for everyone
  EXPECT_EQ(CurrentAttribute(), 0x0E);
  EXPECT_EQ(Sent(), "");
}

// Start position, the code written there, and the position expected afterwards, all counted from
// 1.
struct MoveCase {
  int x, y;
  std::string code;
  int end_x, end_y;
};

// A sign makes a number relative, no sign makes it absolute, and the result is held within columns
// 1 to 80 and rows 1 to 25. From 10,5 the code `g+3,2: goes to column 10 + 3 = 13 and to row 2
// itself.
TEST_F(CodeInterpreterTest, CursorCodes) {
  const MoveCase cases[] = {
      {2, 5, "`x-3:", 1, 5},
      {10, 5, "`x+5:", 15, 5},
      {10, 5, "`x22:", 22, 5},
      {10, 5, "`X0:", 1, 5},    // column 0 is column 1
      {10, 5, "`x300:", 80, 5}, // beyond 255: as far as it goes
      {10, 5, "`x-300:", 1, 5},
      {10, 5, "`y12:", 10, 12},
      {10, 5, "`y-9:", 10, 1},
      {10, 5, "`y+30:", 10, 25},
      {10, 5, "`y0:", 10, 1},
      {10, 5, "`g+0,+1:", 10, 6},
      {10, 5, "`g30,12:", 30, 12},
      {10, 5, "`g-20,-20:", 1, 1},
      {10, 5, "`g+3,2:", 13, 2},
      {10, 5, "`g40:", 40, 5},  // no comma: the row stays
      {10, 5, "`g,7:", 1, 7},
      {10, 5, "`g0,0:", 1, 1},
      {10, 5, "`x:", 1, 5},  // no number: 0
      {10, 5, "`x+:", 10, 5},
  };
  for (const MoveCase& c : cases) {
    ConsoleGotoXY(c.x, c.y);
    OutWrite(c.code);
    EXPECT_EQ(X(), c.end_x) << c.code;
    EXPECT_EQ(Y(), c.end_y) << c.code;
  }
}

TEST_F(CodeInterpreterTest, ClearScreenCode) {
  OutWrite("text`s:");
  EXPECT_EQ(Row(1), "");
  EXPECT_EQ(CurrentAttribute(), 3);
  // The caller first gets a colon that is rubbed out again, then colour 3 as 0;36, then the clear
  // and the cursor home.
  EXPECT_EQ(Sent(), "text:\b \b\x1b[0;36m\x1b[2J\x1b[H");
}

TEST_F(CodeInterpreterTest, DrawCodeForAvatarCallers) {
  UseTerminal(Terminal::kAvatar);
  OutWrite("`d196,10:");
  // Three bytes stand for the whole run: Ctrl-Y, the character 196 (C4h) and the count 10 (0Ah).
  EXPECT_EQ(Sent(), "\x19\xC4\x0A");
  EXPECT_EQ(Row(1), std::string(10, '\xC4'));
}

TEST_F(CodeInterpreterTest, BellRingsTheCallerOnly) {
  // The literal is split because b is a hex digit and would otherwise become part of the \x07
  // escape.
  OutWrite("a\x07" "b");
  EXPECT_EQ(Sent(), "a\x07" "b");
  EXPECT_EQ(Row(1), "ab");
  EXPECT_EQ(Console().pending_bells, 0);
}

TEST_F(CodeInterpreterTest, CtrlZIsIgnored) {
  OutWrite("a\x1a" "b");
  EXPECT_EQ(Sent(), "ab");
  EXPECT_EQ(Row(1), "ab");
}

TEST_F(CodeInterpreterTest, CtrlWPausesASecond) {
  const std::uint64_t before = fake.clock.ms_since_midnight;
  OutWrite("a\x17" "b");
  // The pause is read from the fake clock, with a tenth of a second allowed either way.
  const std::uint64_t waited = fake.clock.ms_since_midnight - before;
  EXPECT_GE(waited, 900u);
  EXPECT_LE(waited, 1100u);
  EXPECT_EQ(Sent(), "ab");
}

TEST_F(CodeInterpreterTest, CtrlAWaitsForEnter) {
  bool typed = false;
  // The keys are typed from inside the wait, and once only, so `typed` also proves that the
  // interpreter did stop to wait.
  fake.clock.on_wait = [&] {
    if (!typed) fake.keyboard.Type("xy\r");
    typed = true;
  };
  OutWrite("a\x01" "b");
  EXPECT_TRUE(typed);
  EXPECT_EQ(Sent(), "ab");
  // The keys typed before Enter were discarded.
  EXPECT_TRUE(KeyInput().local_key_queue.empty());
}

class CtrlXTest : public CodeInterpreterTest {};

TEST_F(CtrlXTest, IgnoredUnlessTheHostAllowsCommandsInText) {
  door.host_config.set_text_dos_commands(false);
  OutWrite("a\x18" "dir|b");
  // Only the Ctrl-X itself disappears; the command and its bar show as ordinary text.
  EXPECT_EQ(Row(1), "adir|b");
  EXPECT_TRUE(fake.runner.runs.empty());
}

TEST_F(CtrlXTest, GathersUpToTheBarWithoutShowingIt) {
  door.host_config.set_text_dos_commands(true);
  OutWrite("a\x18" "prog 1");
  OutWrite(" 2");
  EXPECT_TRUE(CodeInterpreter().gathering_command);
  EXPECT_EQ(std::string(CodeInterpreter().command.data(), CodeInterpreter().command_length),
            "prog 1 2");
  EXPECT_EQ(Sent(), "a");
  // Characters beyond 80 are dropped.
  OutWrite(std::string(100, 'z'));
  // "prog 1 2" takes 8 of the 80 places, so 72 of the 100 characters fit and the rest are lost.
  // With no bar, the command stays open.
  EXPECT_EQ(CodeInterpreter().command_length, kCommandBufferMax);
  EXPECT_EQ(Row(1), "a");
}

TEST_F(CtrlXTest, RunsTheCommandOnACleanScreenAndPutsTheScreenBack) {
  TempDir dir;
  dir.Write("EXITINFO.BBS", std::string(kExitInfoSize, '\0'));
  door.exitinfo_path = dir.File("EXITINFO.BBS");
  door.exitinfo_loaded = true;
  door.initial_dir = dir.path();
  // Remembered so that a change of directory during the run does not carry over into later tests.
  const std::string cwd = CurrentDirectory();
  door.host_config.set_text_dos_commands(true);

  OutWrite("`f14:before");
  const ScreenBuffer before = Console().screen;
  Sent();
  std::string during;
  // Row 1 is read while the child runs, the one moment at which the cleared screen can be seen.
  fake.runner.on_run = [&] { during = Row(1); };
  OutWrite("\x18" "PROG one two|after");
  (void)ChangeDirectory(cwd);

  ASSERT_EQ(fake.runner.runs.size(), 1u);
  EXPECT_EQ(fake.runner.runs[0].program, "PROG");
  EXPECT_EQ(fake.runner.runs[0].args, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(during, "");  // the child had a clear local screen
  EXPECT_FALSE(CodeInterpreter().gathering_command);
  // Screen, cursor and colour are back; the caller saw none of it.
  EXPECT_EQ(Row(1), "beforeafter");
  // "before" fills columns 1 to 6, so column 7 holds the first letter written after the command,
  // still in colour 14.
  EXPECT_EQ(AttrAt(7, 1), 0x0E);
  EXPECT_EQ(Sent(), "after");
  // CharAt takes the column first and counts from 1; Char takes the row first and counts from 0.
  for (int c = 1; c <= 6; ++c) EXPECT_EQ(CharAt(c, 1), before.Char(0, c - 1));
}

}  // namespace
}  // namespace vorn::test
