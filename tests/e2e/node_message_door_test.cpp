// Node messages that another node's caller wrote to act on this node, shown
// by the door program at its first clear screen: the caller sees their text,
// and nothing in them runs a command, shows a file, hangs the caller up,
// reaches his terminal as a control sequence or makes the door show the
// messages again from inside.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/sample_host.h"

namespace vorn::test {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kTextCommandsFlag = 1496;  // CONFIG.RA: commands in text allowed

using NodeMessageDoorTest = SampleDoorTest;

TEST_F(NodeMessageDoorTest, AHostileMessageShowsAsTextAndTheCallGoesOn) {
  node_dir = Ra() + "/NODE1";
  WriteSample("--remote --multi-line --node 1");
  Patch(Ra() + "/CONFIG.RA", kTextCommandsFlag, std::string(1, '\x01'));
  const std::string secret = root.File("secret.txt");
  const std::string pwned = root.File("PWNED");
  root.Write("secret.txt", "TOP SECRET");
  const std::string message =
      // A draw code that draws Ctrl-X ahead of a command.
      "From node 2: `D24,1:/usr/bin/touch " + pwned + "|\r\n"
      // An AVATAR pattern repeating Ctrl-K "!" ahead of a file's name.
      "\x16\x19\x02\x0b!\x01" + secret + "|\r\n"
      // A draw code that draws Ctrl-K ahead of "X" (hang up).
      "`d11:X\r\n"
      // A title write and a terminal status request.
      "\x1b]0;owned\x07\x1b[6n\r\n"
      // A clear screen, which would show the messages again.
      "`S:The end.\r\n";
  root.Write("RA/SEMA/NODE1.RA", message);

  auto door = Start();
  ASSERT_TRUE(door->WaitFor(kBarReady, kTimeout)) << door->Received();
  const std::string& seen = door->Received();
  const std::size_t from = seen.find("From node 2: ");
  ASSERT_NE(from, std::string::npos) << seen;
  EXPECT_EQ(seen.find("From node 2: ", from + 1), std::string::npos) << "shown once";
  EXPECT_NE(seen.find("The end.", from), std::string::npos);
  EXPECT_EQ(seen.find("TOP SECRET"), std::string::npos) << "a file was shown";
  EXPECT_EQ(seen.find("\x1b]"), std::string::npos) << "the title write reached the caller";
  EXPECT_EQ(seen.find("\x1b[6n"), std::string::npos) << "the status request reached the caller";
  EXPECT_FALSE(fs::exists(pwned)) << "the command ran";
  EXPECT_FALSE(HasEntry(Ra() + "/SEMA", "NODE1.RA")) << "the messages stay for the next call";

  // The caller is still there: he chooses, and the call ends in order.
  door->Send("n\r");
  EXPECT_EQ(door->Wait(kTimeout), 0);
  EXPECT_EQ(ReadFile(MenuPath()), PatchedMenu(menu_before, [](int) { return '\x01'; }));
  ExpectRecordWrittenBack();
  EXPECT_EQ(Log("RA1.LOG").find("Carrier lost"), std::string::npos) << Log("RA1.LOG");
}

}  // namespace
}  // namespace vorn::test
