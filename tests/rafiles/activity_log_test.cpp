/*
 * Tests the door's log lines as bytes on disk. The fixture maps drive C to a scratch directory
 * through VORN_DRIVE_C and sets the fake clock to 7 March 2026, 14:05:09, so that whole files can
 * be compared. A test sets the log name first, writes lines, and then reads the file behind the
 * DOS path.
 */
#include "rafiles/activity_log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "door/startup.h"
#include "support/door_state.h"
#include "support/door_test.h"
#include "support/temp_dir.h"

namespace vorn::test {
namespace {

class ActivityLogTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    setenv("VORN_DRIVE_C", tmp.path().c_str(), 1);
    std::filesystem::create_directories(tmp.File("RA"));
    fake.clock.SetDate(2026, 3, 7);
    fake.clock.SetTime(14, 5, 9);
  }
  void TearDown() override { unsetenv("VORN_DRIVE_C"); }
  TempDir tmp;
};

TEST_F(ActivityLogTest, LineFormats) {
  struct Case {
    const char* what;
    bool brief;
    std::uint8_t node;
    const char* line;
  };
  // The node number takes at least two digits (1 gives RA01); brief lines leave out date and node
  // and put two blanks after the time.
  const Case cases[] = {
      {"normal", false, 1, "> 07-Mar 14:05:09 RA01 Carrier lost.\r\n"},
      {"two-digit node", false, 12, "> 07-Mar 14:05:09 RA12 Carrier lost.\r\n"},
      {"brief", true, 1, "> 14:05:09  Carrier lost.\r\n"},
  };
  for (const auto& c : cases) {
    // Lines are appended, so the log of the case before must go if the whole file is to equal this
    // one line.
    std::filesystem::remove(tmp.File("RA/DOOR.LOG"));
    SetLogFileName("C:\\RA\\DOOR.LOG");
    door.host_config.set_brief_log_lines(c.brief);
    door.node_number = c.node;
    WriteLogLine("Carrier lost.");
    EXPECT_EQ(tmp.Read("RA/DOOR.LOG"), c.line) << c.what;
  }
}

TEST_F(ActivityLogTest, NodeNumberReplacesStarNAndTheNameIsUpperCased) {
  SetLogFileName("c:\\ra\\node*n.log");
  door.node_number = 12;
  EXPECT_EQ(LogFilePath(), "C:\\RA\\NODE12.LOG");
  WriteLogLine("hello");
  EXPECT_EQ(tmp.Read("RA/NODE12.LOG"), "> 07-Mar 14:05:09 RA12 hello\r\n");
}

TEST_F(ActivityLogTest, LinesAreAppended) {
  SetLogFileName("C:\\RA\\DOOR.LOG");
  tmp.Write("RA/DOOR.LOG", "earlier line\r\n");
  WriteLogLine("one");
  // The stamp is taken from the clock at each write, not once when the log name is set.
  fake.clock.SetTime(14, 6, 0);
  WriteLogLine("two");
  EXPECT_EQ(tmp.Read("RA/DOOR.LOG"),
            "earlier line\r\n> 07-Mar 14:05:09 RA01 one\r\n> 07-Mar 14:06:00 RA01 two\r\n");
}

TEST_F(ActivityLogTest, ACtrlZInTheLogCutsNothingOtherNodesWrote) {
  // A caller's text with a Ctrl-Z in it, logged by node 2, then node 3's
  // line: all of it stays, this node's line goes after it.
  SetLogFileName("C:\\RA\\DOOR.LOG");
  const std::string before = "> 07-Mar 14:05:00 RA02 text \x1A of a caller\r\n"
                             "> 07-Mar 14:05:01 RA03 Carrier lost.\r\n";
  tmp.Write("RA/DOOR.LOG", before);
  WriteLogLine("mine");
  EXPECT_EQ(tmp.Read("RA/DOOR.LOG"), before + "> 07-Mar 14:05:09 RA01 mine\r\n");
}

TEST_F(ActivityLogTest, ALogThatCannotBeWrittenIsSilentlyDropped) {
  SetLogFileName("C:\\NOWHERE\\DOOR.LOG");
  // An empty result means that the call returned without ending the door; the missing directory is
  // not created for the log either.
  EXPECT_FALSE(EndingOf([] { WriteLogLine("lost"); }).has_value());
  EXPECT_FALSE(std::filesystem::exists(tmp.File("NOWHERE")));
}

}  // namespace
}  // namespace vorn::test
