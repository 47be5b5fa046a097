#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "console/console.h"
#include "door/startup.h"
#include "input/key_input.h"
#include "link/fossil.h"
#include "support/door_state.h"
#include "support/door_test.h"
#include "support/temp_dir.h"
#include "term/display_file.h"
#include "term/encoder.h"
#include "term/node_messages.h"
#include "term/text_device.h"

namespace vorn::test {
namespace {

// A remote call on node 3 of a multi-line system, so the file is NODE3.RA, looked for in the host
// directory unless the configuration names another.
class NodeMessagesTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    std::filesystem::create_directories(tmp.File("ra"));
    std::filesystem::create_directories(tmp.File("nodes"));
    door.ra_dir = tmp.File("ra") + "/";
    door.host_config.set_multi_line(true);
    door.node_number = 3;
    door.local_mode = false;
    door.exitinfo.set_time_left(60);
    SetComPort(0);
    InitFossil();
    door.door_started = true;
    BindDoorDevice();
  }
  // A reference to the live record: unlike a copy it can be cleared or put back, and reading it
  // does not empty it.
  std::string& Sent() { return fake.line.from_door; }

  // What the clear screen that ends the showing sends, on its own (with no
  // message file there).
  std::string ClearBytes() {
    // The clear really happens, so the screen and the attributes change; only the record of sent
    // bytes is put back.
    const std::string before = Sent();
    ClearScreen();
    const std::string clear = Sent().substr(before.size());
    Sent() = before;
    return clear;
  }

  TempDir tmp;
};

// What another node's caller can put in a message, in every encoding that
// rebuilds a code or a control byte inside the output pipeline, and what
// this node's caller then gets: text only, and the door acts on nothing.
TEST_F(NodeMessagesTest, AMessageShowsTextOnlyHoweverItIsEncoded) {
  door.host_config.set_text_dos_commands(true);
  door.ansi_enabled = false;
  door.avatar_enabled = false;
  tmp.Write("secret.txt", "SECRET CONTENTS");
  const std::string secret = tmp.File("secret.txt");
  struct Case {
    const char* what;
    std::string message;
    std::string shows;
  };
  const Case cases[] = {
      {"a draw code drawing Ctrl-X", "a`D24,1:/bin/true|b", "a/bin/true|b"},
      {"a draw code drawing Ctrl-K before \"!\"", "`D11,1:!" + secret + "|", "!" + secret + "|"},
      {"a draw code drawing Ctrl-K before \"X\"", "`d11:Xz", "Xz"},
      {"an AVATAR pattern of Ctrl-K \"!\"", "\x16\x19\x02\x0b!\x01" + secret + "|", secret + "|"},
      {"an AVATAR pattern of Ctrl-X", "\x16\x19\x01\x18\x01/bin/true|", "/bin/true|"},
      {"an AVATAR pattern cut off by the line's end", "p\x16\x19\x09\x0b", "p"},
      {"an AVATAR repeat of Ctrl-K", "\x19\x0b\x01X", "X"},
      {"Ctrl-K, a wait, then \"!\"", "\x0b\x01!" + secret + "|", "!" + secret + "|"},
      {"Ctrl-K, a pause, then \"X\"", "\x0b\x17X", "X"},
      {"a lone backtick before Ctrl-K \"!\"", "`\x0b!" + secret + "|", "`" + secret + "|"},
      {"Ctrl-K \"!\" itself", "\x0b!" + secret + "|", secret + "|"},
      {"Ctrl-K \"X\" itself, either case", "bye \x0bX\x0bxok", "bye ok"},
      {"a command in text", "hi \x18/bin/true|there", "hi /bin/true|there"},
      {"the clear-screen code", "`S:again", "again"},
      {"the AVATAR clear screen", "\x0c" "again", "again"},
      {"an ANSI clear screen", "\x1b[2Jagain", "again"},
      {"a status report request, answered as keys", "\x1b[6n\x1b[5nok", "ok"},
      {"a title write", "\x1b]0;owned\x07ok", "ok"},
      {"a clipboard write ended by ST", "\x1b]52;c;ZWNobyBvd25lZA==\x1b\\ok", "ok"},
      {"a device control string", "\x1bP+q544e\x1b\\ok", "ok"},
      {"an escape sequence broken off by a control", "\x1b[12\x07ok", "ok"},
      {"cursor moves", "`G1,1:`x5:`y5:\x16\x08\x01\x01\x1b[Hok", "ok"},
      {"a caller's name and a language text", "\x06" "A\x0b]068ok", "068ok"},
      {"bells, tabs, backspaces and DEL", "a\x07\tb\x08\x7f c", "ab c"},
      {"a doubled backtick and codes that are none", "``1 `q `F1", "`1 `q `F1"},
      {"CP437 letters", "Gr\x81\xE1" "e \xFF", "Gr\x81\xE1" "e \xFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sent().clear();
    fake.runner.runs.clear();
    fake.keyboard.Type("\r");  // for a wait that must not happen
    const std::string clear = ClearBytes();
    tmp.Write("ra/NODE3.RA", c.message + "\r\n");
    ShowNodeMessages();
    EXPECT_EQ(Sent(), c.shows + "\r\n" + clear);
    EXPECT_TRUE(fake.runner.runs.empty()) << "a command ran";
    EXPECT_TRUE(fake.line.dtr) << "the caller was hung up";
    EXPECT_FALSE(std::filesystem::exists(tmp.File("ra/NODE3.RA")));
    // The Enter is still waiting, on the keyboard or read into the key
    // queue: no wait took it.
    std::string waiting = KeyInput().local_key_queue + KeyInput().caller_key_queue;
    for (const PcKey& key : fake.keyboard.keys) waiting.push_back(static_cast<char>(key.ascii));
    EXPECT_EQ(waiting, "\r") << "a wait took the Enter";
    fake.keyboard.keys.clear();
    KeyInputForTests().local_key_queue.clear();
    KeyInputForTests().caller_key_queue.clear();
  }
}

// The node's message file lies in the directory every node writes: a link
// planted at its name is not followed (the file it points to is never
// shown) and stays; a file another node puts at the name while the door
// shows the one it found waits for the next clear screen.
TEST_F(NodeMessagesTest, APlantedLinkIsNotShownAndOnlyTheFileShownIsRemoved) {
  tmp.Write("private.txt", "TOP SECRET\r\n");
  std::filesystem::create_symlink(tmp.File("private.txt"), tmp.File("ra/NODE3.RA"));
  const std::string clear = ClearBytes();
  Sent().clear();
  ShowNodeMessages();
  EXPECT_EQ(Sent(), "");
  EXPECT_TRUE(std::filesystem::is_symlink(tmp.File("ra/NODE3.RA")));
  EXPECT_EQ(tmp.Read("private.txt"), "TOP SECRET\r\n");
  std::filesystem::remove(tmp.File("ra/NODE3.RA"));

  // The caller waits at a Ctrl-A in the first message; meanwhile another
  // node replaces the file with a new one.
  tmp.Write("ra/NODE3.RA", "first\x01\r\n");
  bool replaced = false;
  fake.clock.on_wait = [this, &replaced] {
    if (replaced) return;
    replaced = true;
    std::filesystem::rename(tmp.File("ra/NODE3.RA"), tmp.File("ra/shown.old"));
    tmp.Write("ra/NODE3.RA", "second\r\n");
    fake.keyboard.Type("\r");
  };
  ShowNodeMessages();
  EXPECT_EQ(Sent(), "first\r\n" + clear);
  EXPECT_EQ(tmp.Read("ra/NODE3.RA"), "second\r\n");
  Sent().clear();
  ShowNodeMessages();
  EXPECT_EQ(Sent(), "second\r\n" + clear);
  EXPECT_FALSE(std::filesystem::exists(tmp.File("ra/NODE3.RA")));
  fake.clock.on_wait = nullptr;
}

// A line with no end is shown cut as any long line, and the file goes: the
// next call on the node is not held by it.
TEST_F(NodeMessagesTest, ALineWithNoEndIsCutAndTheFileRemoved) {
  const std::string clear = ClearBytes();
  tmp.Write("ra/NODE3.RA", std::string(1 << 20, 'x') + "\r\nafter\r\n");
  Sent().clear();
  ShowNodeMessages();
  EXPECT_EQ(Sent(), std::string(255, 'x') + "\r\nafter\r\n" + clear);
  EXPECT_FALSE(std::filesystem::exists(tmp.File("ra/NODE3.RA")));
}

// Colours come through, each sent as the caller's own terminal takes it.
TEST_F(NodeMessagesTest, AMessageMayChangeTheColour) {
  door.ansi_enabled = true;
  struct Case {
    const char* what;
    std::string message;
    std::string sent;
    std::uint8_t attribute;
  };
  // Starting from 0x07, the attribute 0x1F only adds intensity and a blue background, hence 1;44
  // without a foreground. Four encodings reach it or its parts by different ways, and the ANSI
  // reset shows that a colour set earlier in the message can be taken back.
  const Case cases[] = {
      {"a backtick colour code", "`F12:red", "\x1b[1;31mred", 0x0C},
      {"the attribute code", "`a31:x", "\x1b[1;44mx", 0x1F},
      {"Ctrl-K \"[\"", "\x0b[1fx", "\x1b[1;44mx", 0x1F},
      {"AVATAR's attribute", "\x16\x01\x1Fx", "\x1b[1;44mx", 0x1F},
      {"AVATAR's blink", "\x16\x02x", "\x1b[5mx", 0x87},
      {"an ANSI colour", "\x1b[1;33mx", "\x1b[1;33mx", 0x0E},
      {"an ANSI reset", "`F12:\x1b[mx", "\x1b[1;31m\x1b[0mx", 0x07},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both attributes go back to 7, since the sent bytes depend on the difference between them.
    SetCurrentAttribute(7);
    SetCallerAttribute(7);
    // The text starts at the cursor, so its first character lies in row 10, column 1, which the
    // cell check below reads as 9, 0.
    ConsoleGotoXY(1, 10);
    Sent().clear();
    // A Ctrl-A after the text: while the door waits, both screens show it.
    tmp.Write("ra/NODE3.RA", c.message + "\x01\r\n");
    std::string sent_at_wait;
    std::uint8_t attribute_at_wait = 0, cell_attribute = 0;
    fake.clock.on_wait = [&] {
      // The hook can run more than once; only the first wait is noted and answered, before the
      // final clear changes the attributes.
      if (!sent_at_wait.empty()) return;
      sent_at_wait = Sent();
      attribute_at_wait = CurrentAttribute();
      cell_attribute = Console().screen.Attr(9, 0);
      fake.keyboard.Type("\r");
    };
    ShowNodeMessages();
    EXPECT_EQ(sent_at_wait, c.sent);
    EXPECT_EQ(attribute_at_wait, c.attribute);
    EXPECT_EQ(cell_attribute, c.attribute);
  }
}

TEST_F(NodeMessagesTest, MessagesAreShownDeletedAndTheScreenClearedAgain) {
  tmp.Write("ra/NODE3.RA", "Message from node 1\r\nHello there\r\n");
  ShowNodeMessages();
  const std::string sent = Sent();
  const std::size_t text = sent.find("Message from node 1\r\nHello there\r\n");
  ASSERT_NE(text, std::string::npos) << sent;
  // A message is shown once: the file is gone after the showing.
  EXPECT_FALSE(std::filesystem::exists(tmp.File("ra/NODE3.RA")));
  // The clear that follows the messages sends its own bytes after them.
  EXPECT_GT(sent.size(), text + 34);
}

TEST_F(NodeMessagesTest, NodeDirectoryOfTheConfigurationIsUsed) {
  // This directory is given without a closing slash, unlike the host directory, so the path has to
  // be joined with one.
  door.host_config.set_node_files_dir(tmp.File("nodes"));
  tmp.Write("ra/NODE3.RA", "wrong place\r\n");
  tmp.Write("nodes/NODE3.RA", "right place\r\n");
  ShowNodeMessages();
  EXPECT_NE(Sent().find("right place"), std::string::npos);
  EXPECT_EQ(Sent().find("wrong place"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(tmp.File("nodes/NODE3.RA")));
  // The file in the directory not used is neither shown nor deleted.
  EXPECT_TRUE(std::filesystem::exists(tmp.File("ra/NODE3.RA")));
}

TEST_F(NodeMessagesTest, SingleLineSystemsHaveNone) {
  door.host_config.set_multi_line(false);
  tmp.Write("ra/NODE3.RA", "not for us\r\n");
  ShowNodeMessages();
  EXPECT_EQ(Sent(), "");
  // The file must survive, as nobody has seen it.
  EXPECT_TRUE(std::filesystem::exists(tmp.File("ra/NODE3.RA")));
}

TEST_F(NodeMessagesTest, NoFileShowsNothing) {
  ShowNodeMessages();
  // Without a message even the final clear is left out, so the caller's screen stays as it was.
  EXPECT_EQ(Sent(), "");
}

TEST_F(NodeMessagesTest, CtrlAWaitsForEnterAtItsPlace) {
  // The literal is split because the "a" of "after" would be read as a hex digit of the escape.
  tmp.Write("ra/NODE3.RA", "before\x01" "after\r\n");
  std::string seen_at_wait;
  // The door waits for a key: what it has sent so far is what the caller
  // sees while it waits.
  fake.clock.on_wait = [&] {
    if (!seen_at_wait.empty()) return;
    seen_at_wait = Sent();
    // The x comes first to show that only Enter ends the wait. It is read but not echoed, as the
    // joined text below proves.
    fake.keyboard.Type("x\r");
  };
  ShowNodeMessages();
  EXPECT_NE(seen_at_wait.find("before"), std::string::npos);
  EXPECT_EQ(seen_at_wait.find("after"), std::string::npos);
  EXPECT_NE(Sent().find("beforeafter\r\n"), std::string::npos);
  EXPECT_TRUE(fake.keyboard.keys.empty());
}

// A message file ends at its first Ctrl-Z, mid-line too: the rest (here a
// wait for Enter nobody answers, and a line that would show) is not read.
TEST_F(NodeMessagesTest, TheFileEndsAtTheFirstCtrlZ) {
  tmp.Write("ra/NODE3.RA", "Hello from node 1\r\nsee you\x1a\x01" "SAUCE00\r\nhidden\r\n");
  fake.clock.on_wait = [] { throw std::runtime_error("the message waits for a key"); };
  ShowNodeMessages();
  EXPECT_NE(Sent().find("Hello from node 1\r\nsee you\r\n"), std::string::npos) << Sent();
  EXPECT_EQ(Sent().find("SAUCE"), std::string::npos) << Sent();
  EXPECT_EQ(Sent().find("hidden"), std::string::npos) << Sent();
  EXPECT_FALSE(std::filesystem::exists(tmp.File("ra/NODE3.RA")));
}

TEST_F(NodeMessagesTest, LongLinesAreCutTo255Characters) {
  tmp.Write("ra/NODE3.RA", std::string(300, 'm') + "\r\n");
  ShowNodeMessages();
  EXPECT_NE(Sent().find(std::string(255, 'm') + "\r\n"), std::string::npos);
  // Needed besides the check above, which an uncut line would pass too: the last 255 of 300
  // characters are also followed by a line end.
  EXPECT_EQ(Sent().find(std::string(256, 'm')), std::string::npos);
}

// A message comes from a caller on another node: it cannot run a command
// here even where texts may carry commands.
TEST_F(NodeMessagesTest, CommandsInMessagesAreNotRun) {
  door.host_config.set_text_dos_commands(true);
  // The bar that would end the command is kept as well, since without its Ctrl-X the command is
  // ordinary text.
  tmp.Write("ra/NODE3.RA", "hi \x18" "evil.exe|there\r\n");
  ShowNodeMessages();
  EXPECT_TRUE(fake.runner.runs.empty());
  EXPECT_NE(Sent().find("hi evil.exe|there"), std::string::npos);
}

TEST_F(NodeMessagesTest, AMessageCannotShowAFileOrHangUpThisNode) {
  tmp.Write("secret.txt", "SECRET CONTENTS");
  // The path is a real file's, so its contents would appear if the code were obeyed. The second
  // line tries hanging up in both cases of the letter.
  tmp.Write("ra/NODE3.RA", "look \x0B!" + tmp.File("secret.txt") + "|now\r\nbye \x0BX\x0Bxok\r\n");
  ShowNodeMessages();
  EXPECT_EQ(Sent().find("SECRET CONTENTS"), std::string::npos);
  EXPECT_NE(Sent().find("look " + tmp.File("secret.txt") + "|now"), std::string::npos);
  EXPECT_NE(Sent().find("bye ok"), std::string::npos);
  EXPECT_TRUE(fake.line.dtr) << "the caller was hung up";
}

}  // namespace
}  // namespace vorn::test
