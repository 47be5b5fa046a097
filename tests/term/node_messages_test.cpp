#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "door/door_context.h"
#include "link/fossil.h"
#include "support/door_test.h"
#include "support/temp_dir.h"
#include "term/display_file.h"
#include "term/text_device.h"

namespace vorn::test {
namespace {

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
  std::string& Sent() { return fake.line.from_door; }
  TempDir tmp;
};

TEST_F(NodeMessagesTest, MessagesAreShownDeletedAndTheScreenClearedAgain) {
  tmp.Write("ra/NODE3.RA", "Message from node 1\r\nHello there\r\n");
  ShowNodeMessages();
  const std::string sent = Sent();
  const std::size_t text = sent.find("Message from node 1\r\nHello there\r\n");
  ASSERT_NE(text, std::string::npos) << sent;
  EXPECT_FALSE(std::filesystem::exists(tmp.File("ra/NODE3.RA")));
  // The clear that follows the messages sends its own bytes after them.
  EXPECT_GT(sent.size(), text + 34);
}

TEST_F(NodeMessagesTest, NodeDirectoryOfTheConfigurationIsUsed) {
  door.host_config.set_node_files_dir(tmp.File("nodes"));
  tmp.Write("ra/NODE3.RA", "wrong place\r\n");
  tmp.Write("nodes/NODE3.RA", "right place\r\n");
  ShowNodeMessages();
  EXPECT_NE(Sent().find("right place"), std::string::npos);
  EXPECT_EQ(Sent().find("wrong place"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(tmp.File("nodes/NODE3.RA")));
  EXPECT_TRUE(std::filesystem::exists(tmp.File("ra/NODE3.RA")));
}

TEST_F(NodeMessagesTest, SingleLineSystemsHaveNone) {
  door.host_config.set_multi_line(false);
  tmp.Write("ra/NODE3.RA", "not for us\r\n");
  ShowNodeMessages();
  EXPECT_EQ(Sent(), "");
  EXPECT_TRUE(std::filesystem::exists(tmp.File("ra/NODE3.RA")));
}

TEST_F(NodeMessagesTest, NoFileShowsNothing) {
  ShowNodeMessages();
  EXPECT_EQ(Sent(), "");
}

TEST_F(NodeMessagesTest, CtrlAWaitsForEnterAtItsPlace) {
  tmp.Write("ra/NODE3.RA", "before\x01" "after\r\n");
  std::string seen_at_wait;
  // The door waits for a key: what it has sent so far is what the caller
  // sees while it waits.
  fake.clock.on_wait = [&] {
    if (!seen_at_wait.empty()) return;
    seen_at_wait = Sent();
    fake.keyboard.Type("x\r");
  };
  ShowNodeMessages();
  EXPECT_NE(seen_at_wait.find("before"), std::string::npos);
  EXPECT_EQ(seen_at_wait.find("after"), std::string::npos);
  EXPECT_NE(Sent().find("beforeafter\r\n"), std::string::npos);
  EXPECT_TRUE(fake.keyboard.keys.empty());
}

TEST_F(NodeMessagesTest, LongLinesAreCutTo255Characters) {
  tmp.Write("ra/NODE3.RA", std::string(300, 'm') + "\r\n");
  ShowNodeMessages();
  EXPECT_NE(Sent().find(std::string(255, 'm') + "\r\n"), std::string::npos);
  EXPECT_EQ(Sent().find(std::string(256, 'm')), std::string::npos);
}

// A message comes from a caller on another node: it cannot run a command
// here even where texts may carry commands.
TEST_F(NodeMessagesTest, CommandsInMessagesAreNotRun) {
  door.host_config.set_text_dos_commands(true);
  tmp.Write("ra/NODE3.RA", "hi \x18" "evil.exe|there\r\n");
  ShowNodeMessages();
  EXPECT_TRUE(fake.runner.runs.empty());
  EXPECT_NE(Sent().find("hi evil.exe|there"), std::string::npos);
}

TEST_F(NodeMessagesTest, AMessageCannotShowAFileOrHangUpThisNode) {
  tmp.Write("secret.txt", "SECRET CONTENTS");
  tmp.Write("ra/NODE3.RA", "look \x0B!" + tmp.File("secret.txt") + "|now\r\nbye \x0BX\x0Bxok\r\n");
  ShowNodeMessages();
  EXPECT_EQ(Sent().find("SECRET CONTENTS"), std::string::npos);
  EXPECT_NE(Sent().find("look " + tmp.File("secret.txt") + "|now"), std::string::npos);
  EXPECT_NE(Sent().find("bye ok"), std::string::npos);
  EXPECT_TRUE(fake.line.dtr) << "the caller was hung up";
}

}  // namespace
}  // namespace vorn::test
