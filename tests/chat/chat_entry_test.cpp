/*
 * Runs RunChat for a caller on the fake line and checks which form of chat opens, what holds while
 * it runs and what is put back afterwards. RunChat returns only when the chat ends, so the keys
 * that end it are queued beforehand or typed from the clock's wait hook, which is also where state
 * during the chat is sampled. The form is then told from the bytes the caller was sent, since each
 * form leaves its own text there.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "chat/chat_entry.h"
#include "chat_test_support.h"
#include "door/shutdown.h"
#include "input/key_input.h"
#include "input/monitor.h"
#include "input/status_line.h"
#include "support/temp_dir.h"
#include "term/encoder.h"

namespace vorn::test {
namespace {

constexpr const char* kEnterEmsiChat = "**EMSI_CHTF5D4\r";
// SetUp makes this the sysop's title. The split screen sends it and the line chat does not, which
// is how SplitChatRan tells them apart.
constexpr const char* kSplitTitle = "The Sysop";

// Sets VornChat for the life of the object (null: unset).
class VornChatVar {
 public:
  explicit VornChatVar(const char* value) {
    // The old value is copied before the variable changes, because setenv and unsetenv may
    // invalidate the pointer getenv returned.
    if (const char* old = std::getenv("VornChat")) old_ = old;
    if (value != nullptr) {
      ::setenv("VornChat", value, 1);
    } else {
      ::unsetenv("VornChat");
    }
  }
  ~VornChatVar() {
    if (old_) {
      ::setenv("VornChat", old_->c_str(), 1);
    } else {
      ::unsetenv("VornChat");
    }
  }

 private:
  // Empty when the variable was unset before, so that the destructor unsets it again instead of
  // leaving an empty value.
  std::optional<std::string> old_;
};

class ChatEntryTest : public ChatTest {
 protected:
  void SetUp() override {
    ChatTest::SetUp();
    door.host_config.set_sysop_title(kSplitTitle);
    ShowStatusPage(11);
  }

  // The forms the chat ran, in order, read from what the caller was sent.
  bool LineChatRan() const { return Sent().find("Sysop breaking in for a chat:") != std::string::npos; }
  bool SplitChatRan() const { return Sent().find(kSplitTitle) != std::string::npos; }
  bool EmsiChatAsked() const { return Sent().find(kEnterEmsiChat) != std::string::npos; }
};

// The flag is set by hand, as if a chat were under way. RunChat must then return without touching
// the request, the clock or the screen; no key is queued to end a chat.
TEST_F(ChatEntryTest, AltCWhileAChatRunsDoesNothing) {
  ChatEntryForTests().chat_active = true;
  door.exitinfo.set_wants_chat(true);
  const ScreenBuffer before = Console().screen;
  RunChat();
  EXPECT_TRUE(Sent().empty());
  EXPECT_TRUE(door.exitinfo.wants_chat());
  EXPECT_FALSE(TimeFrozen());
  EXPECT_TRUE(Console().screen == before);
}

// Which form the chat opens with: the caller's terminal, the EMSI chat
// capability, the forms VornChat allows and a Shift key held with Alt-C.
TEST_F(ChatEntryTest, TheFormFollowsTheTerminalTheSettingAndShift) {
  struct Case {
    const char* name;
    bool ansi, avatar, emsi;
    // A form's name counts wherever it stands in the value: "xAVTx" allows AVT, and "ans,emsi"
    // allows ANS. "ANS" alone leaves an AVATAR caller with the line chat.
    const char* allowed;  // VornChat, null when unset
    bool shift;
    bool split;           // false: the line chat
  } cases[] = {
      {"plain text", false, false, false, nullptr, false, false},
      {"ANSI", true, false, false, nullptr, false, true},
      {"AVATAR", false, true, false, nullptr, false, true},
      {"ANSI with Shift", true, false, false, nullptr, true, false},
      {"ANSI, only EMSI allowed", true, false, false, "EMSI", false, false},
      {"ANSI, ANS allowed in lower case", true, false, false, "ans,emsi", false, true},
      {"AVATAR, only ANS allowed", false, true, false, "ANS", false, false},
      {"AVATAR, AVT allowed", false, true, false, "xAVTx", false, true},
      {"plain text, all allowed", false, false, false, "ANS AVT EMSI", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VornChatVar allowed(c.allowed);
    door.ansi_enabled = c.ansi;
    door.avatar_enabled = c.avatar;
    door.exitinfo.set_emsi_session(c.emsi);
    // Shift is held as 0x02 here and as 0x01 in ExternalChatTest; either bit selects the built-in
    // line chat for these callers.
    fake.keyboard.shift_flags = c.shift ? 0x02 : 0x00;
    // The sent bytes pile up over the cases. Without this, the title from an earlier split screen
    // would still be found in a later line chat.
    fake.line.from_door.clear();
    fake.keyboard.Type("\x1b");
    RunChat();
    EXPECT_EQ(SplitChatRan(), c.split);
    EXPECT_EQ(LineChatRan(), !c.split);
    EXPECT_FALSE(EmsiChatAsked());
    EXPECT_FALSE(ChatActive());
  }
}

TEST_F(ChatEntryTest, AnEmsiCallerWithTheChatCapabilityIsAskedFirst) {
  VornChatVar allowed(nullptr);
  door.exitinfo.set_emsi_session(true);
  // The capability is one entry of a list and in lower case, and must still be recognised.
  door.exitinfo.set_emsi_capabilities("ZAP,cht");
  // No answer: three requests, then the split screen for an ANSI caller.
  door.ansi_enabled = true;
  fake.keyboard.Type("\x1b");
  RunChat();
  EXPECT_TRUE(EmsiChatAsked());
  EXPECT_TRUE(SplitChatRan());
  EXPECT_FALSE(LineChatRan());
  // No ANSI and no AVATAR: the line chat.
  door.ansi_enabled = false;
  fake.line.from_door.clear();
  fake.keyboard.Type("\x1b");
  RunChat();
  EXPECT_TRUE(EmsiChatAsked());
  EXPECT_TRUE(LineChatRan());
  EXPECT_FALSE(SplitChatRan());
}

TEST_F(ChatEntryTest, CtrlSSwapsBetweenTheLineChatAndTheSplitScreen) {
  VornChatVar allowed("EMSI");
  door.ansi_enabled = true;
  // Line chat first (the setting allows only EMSI), Ctrl-S to the split
  // screen, Ctrl-S back, then ESC.
  fake.keyboard.Type("\x13");
  int step = 0;
  // The next key is typed only once the queue is empty. The Ctrl-S queued above opens the split
  // screen, step 1 types the one that leads back, and step 2 types ESC.
  fake.clock.on_wait = [&] {
    if (!fake.keyboard.keys.empty()) return;
    ++step;
    fake.keyboard.Type(step == 1 ? "\x13" : "\x1b");
  };
  RunChat();
  EXPECT_TRUE(LineChatRan());
  EXPECT_TRUE(SplitChatRan());
  // The first line chat comes before the title and the last one after it, which proves the order
  // line, split, line.
  EXPECT_LT(Sent().find("Sysop breaking in"), Sent().find(kSplitTitle));
  EXPECT_GT(Sent().rfind("Sysop breaking in"), Sent().find(kSplitTitle));
  EXPECT_NE(Sent().find("Sysop chat mode ended"), std::string::npos);
}

TEST_F(ChatEntryTest, TheChatFreezesTimeClearsTheRequestAndPutsTheScreenBack) {
  door.ansi_enabled = true;
  ShowStatusPage(11);
  OutWrite("`a7:");
  ClearScreen();
  OutWrite("`g5,3:before");
  const ScreenBuffer before = Console().screen;
  const int x = ConsoleWhereX(), y = ConsoleWhereY();
  door.exitinfo.set_wants_chat(true);
  bool frozen_during = false, active_during = false, keys_during = false;
  // Sampled from inside the chat, because RunChat has put these values back by the time it
  // returns. The ESC then ends the chat.
  fake.clock.on_wait = [&] {
    frozen_during = TimeFrozen();
    active_during = ChatActive();
    keys_during = KeyHooks().sysop_keys_enabled;
    fake.keyboard.Type("\x1b");
  };
  // The chat must turn the sysop keys on itself, so they start switched off.
  SetSysopKeysEnabled(false);  // as while a hook runs
  RunChat();
  EXPECT_TRUE(frozen_during);
  EXPECT_TRUE(active_during);
  EXPECT_TRUE(keys_during);
  EXPECT_FALSE(TimeFrozen());
  EXPECT_FALSE(ChatActive());
  EXPECT_FALSE(door.exitinfo.wants_chat());
  // The bar loses the request's label; everything above it is as it was.
  ScreenBuffer expected = before;
  ShowStatusPage(11);
  // A row is 80 cells of two bytes, 160 in all, so bytes 3680 to 3999 are rows 24 and 25. They are
  // taken from the freshly drawn bar, which leaves rows 1 to 23 to be compared with the screen
  // before the chat.
  for (int i = 23 * 160; i < 25 * 160; ++i) expected.bytes[i] = Console().screen.bytes[i];
  EXPECT_TRUE(Console().screen == expected);
  EXPECT_EQ(ConsoleWhereX(), x);
  EXPECT_EQ(ConsoleWhereY(), y);
  // The caller's screen is drawn again at the end.
  EXPECT_GT(Sent().rfind("before"), Sent().find(kSplitTitle));

  // The wait hook set above is still in place and ends this second chat with ESC.
  SetTimeFrozen(true);
  RunChat();
  EXPECT_TRUE(TimeFrozen()) << "time frozen before the chat stays frozen";
}

class ExternalChatTest : public ChatEntryTest {
 protected:
  void SetUp() override {
    ChatEntryTest::SetUp();
    dir.Write("EXITINFO.BBS", std::string(kExitInfoSize, '\0'));
    door.exitinfo_path = dir.File("EXITINFO.BBS");
    door.exitinfo_loaded = true;
    // The *N becomes the node number, so with node 4 the program CHATPROG gets the single argument
    // "4".
    door.host_config.set_external_chat_command("CHATPROG *N");
    door.node_number = 4;
  }
  TempDir dir;
};

TEST_F(ExternalChatTest, TheConfiguredProgramRunsInsteadOfTheBuiltInChat) {
  bool active_during = false;
  // The flag is down again once RunChat returns, so it can be seen only while the program runs.
  fake.runner.on_run = [&] { active_during = ChatActive(); };
  RunChat();
  ASSERT_EQ(fake.runner.runs.size(), 1u);
  EXPECT_EQ(fake.runner.runs[0].program, "CHATPROG");
  EXPECT_EQ(fake.runner.runs[0].args, std::vector<std::string>{"4"});
  EXPECT_TRUE(active_during);
  EXPECT_FALSE(LineChatRan());
  EXPECT_FALSE(ChatActive());
}

TEST_F(ExternalChatTest, ShiftOrAnEmsiChatCallerUsesTheBuiltInChat) {
  fake.keyboard.shift_flags = 0x01;
  fake.keyboard.Type("\x1b");
  RunChat();
  EXPECT_TRUE(fake.runner.runs.empty());
  EXPECT_TRUE(LineChatRan());

  // Shift is released so that the EMSI capability alone has to keep the external program from
  // running.
  fake.keyboard.shift_flags = 0;
  door.exitinfo.set_emsi_session(true);
  door.exitinfo.set_emsi_capabilities("CHT");
  fake.line.from_door.clear();
  fake.keyboard.Type("\x1b");
  RunChat();
  // The list of runs is not cleared in between, so this covers both chats.
  EXPECT_TRUE(fake.runner.runs.empty());
  EXPECT_TRUE(EmsiChatAsked());
}

}  // namespace
}  // namespace vorn::test
