#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chat/chat_text.h"
#include "chat/line_chat.h"
#include "chat_test_support.h"
#include "support/temp_dir.h"

namespace vorn::test {
namespace {

using LineChatTest = ChatTest;

TEST_F(LineChatTest, EscapeFromTheSysopEndsWithTheEndText) {
  fake.keyboard.Type("hi\x1b");
  EXPECT_EQ(LineChat(), 0);
  EXPECT_NE(Sent().find("Sysop breaking in for a chat:"), std::string::npos);
  EXPECT_NE(Sent().find("hi"), std::string::npos);
  EXPECT_NE(Sent().find("Sysop chat mode ended"), std::string::npos);
  // The capture hint is the sysop's alone.
  EXPECT_EQ(Sent().find("Press ^A"), std::string::npos);
  EXPECT_TRUE(ScreenShows("\xFE Press ^A for capture, or ^S for splitscreen chat."));
}

TEST_F(LineChatTest, TheCallersEscapeAndCtrlSDoNothing) {
  door.ansi_enabled = true;
  fake.line.Send("a\x13");
  // The caller's keys come after the sysop's when both wait, so script the
  // sysop's ESC for when the caller's keys are used up.
  fake.line.on_empty = [] {};
  fake.clock.on_wait = [this] {
    if (fake.line.to_door.empty() && fake.keyboard.keys.empty()) fake.keyboard.Type("\x1b");
  };
  EXPECT_EQ(LineChat(), 0);
  EXPECT_NE(Sent().find("Sysop chat mode ended"), std::string::npos);
}

TEST_F(LineChatTest, CtrlSSwitchesOnlyForCallersThatCanHaveTheSplitScreen) {
  fake.keyboard.Type("\x13\x1b");
  EXPECT_EQ(LineChat(), 0) << "a plain-text caller cannot switch";

  door.ansi_enabled = true;
  fake.keyboard.Type("\x13");
  EXPECT_EQ(LineChat(), 1);

  door.ansi_enabled = false;
  door.exitinfo.set_emsi_session(true);
  door.exitinfo.set_emsi_capabilities("ZAP,cht,TZUTC");
  fake.keyboard.Type("\x13");
  EXPECT_EQ(LineChat(), 1);
}

TEST_F(LineChatTest, EachSideWritesInItsOwnColour) {
  door.ansi_enabled = true;  // colour codes change nothing for a plain-text caller
  fake.keyboard.Type("S");
  int step = 0;
  fake.clock.on_wait = [this, &step] {
    if (!fake.keyboard.keys.empty() || !fake.line.to_door.empty()) return;
    if (step++ == 0) {
      fake.line.Send("C");
    } else {
      fake.keyboard.Type("\x1b");
    }
  };
  EXPECT_EQ(LineChat(), 0);
  // The sysop's S in attribute 12, the caller's C in attribute 3.
  bool sysop_seen = false, caller_seen = false;
  for (int r = 0; r < 25; ++r) {
    for (int c = 0; c < 80; ++c) {
      if (Console().screen.Char(r, c) == 'S' && Console().screen.Attr(r, c) == 12) sysop_seen = true;
      if (Console().screen.Char(r, c) == 'C' && Console().screen.Attr(r, c) == 3) caller_seen = true;
    }
  }
  EXPECT_TRUE(sysop_seen);
  EXPECT_TRUE(caller_seen);
}

TEST_F(LineChatTest, TheBacktickIsIgnoredSoNoSideCanWriteCodes) {
  fake.keyboard.Type("`f4:x\x1b");
  EXPECT_EQ(LineChat(), 0);
  EXPECT_TRUE(ScreenShows("f4:x"));
}

TEST_F(LineChatTest, BackspaceNeverLeavesTheCurrentLine) {
  fake.keyboard.Type("ab\r\b\b\bc\x1b");
  EXPECT_EQ(LineChat(), 0);
  EXPECT_TRUE(ScreenShows("ab"));
  EXPECT_TRUE(ScreenShows("c"));
}

std::string Captured(const TempDir& dir) { return dir.Read("chat.log"); }

// The sysop presses Ctrl-A, types `name` at the file-name prompt once it is
// read, and then `rest` as chat keys.
void CaptureScript(FakePlatform& fake, const std::string& name, const std::string& rest) {
  fake.keyboard.Type("\x01");
  fake.keyboard.on_empty = [&fake, name, rest, typed = false]() mutable {
    if (typed) return;
    typed = true;
    fake.keyboard.Type(name + "\r");
    fake.clock.on_wait = [&fake, rest, done = false]() mutable {
      if (done || !fake.keyboard.keys.empty()) return;
      done = true;
      fake.keyboard.Type(rest);
    };
  };
}

TEST_F(LineChatTest, CaptureLogGetsHeaderAndFinishedLines) {
  TempDir dir;
  fake.clock.SetDate(1995, 12, 21);
  fake.clock.SetTime(14, 5, 9);
  CaptureScript(fake, dir.File("chat.log"), "hello there\r\x1b");
  EXPECT_EQ(LineChat(), 0);
  const std::string log = Captured(dir);
  EXPECT_NE(log.find("\xFE Logfile opened at 14:05:09 on 21-Dec-95\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\xFE Chatting with user: JOHN SMITH\r\n"), std::string::npos);
  EXPECT_NE(log.find(std::string(79, '\xC4') + "\r\n"), std::string::npos);
  EXPECT_NE(log.find("hello there\r\n"), std::string::npos);
  EXPECT_TRUE(ScreenShows("\xFE Logfile created."));
  EXPECT_TRUE(ScreenShows("\xFE Logfile closed."));
  // The file name and the messages never reach the caller.
  EXPECT_EQ(Sent().find("Logfile"), std::string::npos);
}

TEST_F(LineChatTest, AnEndingInTheChatClosesTheCaptureWithEveryLineItWasGiven) {
  TempDir dir;
  CaptureScript(fake, dir.File("chat.log"), "hello\r");
  // The call ends in the middle of the chat: the caller hangs up.
  fake.clock.After(60000, [this] { fake.line.carrier = false; });
  EXPECT_TRUE(EndingOf([] { LineChat(); }).has_value());
  EXPECT_NE(Captured(dir).find("hello\r\n"), std::string::npos) << Captured(dir);
}

TEST_F(LineChatTest, TheFileNamePromptIsOnTheTerminalBeforeEachKey) {
  TempDir dir;
  std::vector<std::string> shown;  // the cursor's row at each wait for a key
  fake.display.on_draw_now = [&] {
    const std::string row = Row(Console().cur_row + 1);
    shown.push_back(row.substr(0, row.find_last_not_of(std::string(" \0", 2)) + 1));
  };
  // Typed and rubbed out again: no file is made.
  CaptureScript(fake, "ab\bc\b\b", "\x1b");
  EXPECT_EQ(LineChat(), 0);
  const std::string prompt = "\xFE Logfilename:";
  const std::vector<std::string> expected = {prompt,        prompt + " a", prompt + " ab",
                                             prompt + " a", prompt + " ac", prompt + " a",
                                             prompt};
  EXPECT_EQ(shown, expected);
  EXPECT_TRUE(ScreenShows("\xFE CANCELED"));
}

// What the chat wrote before the sysop's file name prompt goes out while the
// prompt waits for him, not once he has typed the name.
TEST_F(LineChatTest, TheEchoBeforeTheFileNamePromptReachesTheCallerWhileItWaits) {
  fake.line.buffers_output = true;
  fake.keyboard.Type("o\x01");
  std::string sent_at_prompt;
  fake.keyboard.on_empty = [&] {
    if (!sent_at_prompt.empty()) return;
    sent_at_prompt = Sent();
    fake.keyboard.Type("\r\x1b");  // no name: nothing is captured
  };
  EXPECT_EQ(LineChat(), 0);
  EXPECT_NE(sent_at_prompt.find("o"), std::string::npos) << sent_at_prompt;
}

TEST_F(LineChatTest, CaptureAppendsToAnExistingLogAndCancelsOnAnEmptyName) {
  TempDir dir;
  dir.Write("chat.log", "earlier\r\n");
  // First an empty name, then the file.
  CaptureScript(fake, "  ", "");
  fake.clock.on_wait = nullptr;
  auto first = fake.keyboard.on_empty;
  fake.keyboard.on_empty = [&, first]() mutable {
    first();
    CaptureScript(fake, dir.File("chat.log"), "new\r\x1b");
  };
  EXPECT_EQ(LineChat(), 0);
  EXPECT_TRUE(ScreenShows("\xFE CANCELED"));
  EXPECT_TRUE(ScreenShows("\xFE Appending to existing logfile."));
  const std::string log = Captured(dir);
  EXPECT_EQ(log.rfind("earlier\r\n", 0), 0u);
  EXPECT_NE(log.find("new\r\n"), std::string::npos);
}

TEST_F(LineChatTest, ALongLineWithoutBlanksBreaksAndIsCapturedWhole) {
  TempDir dir;
  const std::string word(79, 'x');
  CaptureScript(fake, dir.File("chat.log"), word + "y\x1b");
  EXPECT_EQ(LineChat(), 0);
  const std::string log = Captured(dir);
  EXPECT_NE(log.find(word + "\r\n"), std::string::npos);
  // The unfinished line closing the capture holds what came after.
  EXPECT_NE(log.find("\r\ny\r\n"), std::string::npos);
}

TEST_F(LineChatTest, WordWrapMovesThePartialWordToTheNextLine) {
  TempDir dir;
  const std::string first(70, 'a');
  CaptureScript(fake, dir.File("chat.log"), first + " wrapping\x1b");
  EXPECT_EQ(LineChat(), 0);
  const std::string log = Captured(dir);
  EXPECT_NE(log.find(first + " \r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\r\nwrapping\r\n"), std::string::npos) << log;
  // Erased from the first line on screen.
  bool wrapped_on_screen = false;
  for (int r = 1; r <= 24; ++r) {
    if (Row(r).rfind("wrapping", 0) == 0) wrapped_on_screen = true;
  }
  EXPECT_TRUE(wrapped_on_screen);
}

TEST(LiteralTextTest, DoublesBackticksAndDropsActingControls) {
  EXPECT_EQ(LiteralText("a`b"), "a``b");
  EXPECT_EQ(LiteralText("x\x0B!y|\x18z\x16\x01q"), "x!y|zq");
  EXPECT_EQ(LiteralText("\xC4\x1E\x7F"), "\xC4\x1E\x7F");
}

}  // namespace
}  // namespace vorn::test
