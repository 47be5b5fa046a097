/*
 * Tests what the door shares with the host and other nodes through small files: the activity file
 * that tells what a node is doing, and the paging status that, with the paging hours, decides
 * whether the sysop can be called. The fixture points the host directory at a scratch place, and
 * tests set the configuration, node number and fake clock before each call. Activity failures are
 * ignored, while a paging status that cannot be written ends the door with an error. The rendering
 * of flag bytes is checked last.
 */
#include "rafiles/online.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "rafiles/activity_log.h"
#include "support/door_state.h"
#include "support/door_test.h"
#include "support/temp_dir.h"

namespace vorn::test {
namespace {

// Maps drive C to a scratch directory for the test's lifetime.
class DriveC {
 public:
  explicit DriveC(const std::string& dir) {
    // The value is copied before setenv below, which may change or free the string getenv points
    // to. The comma keeps both assignments under the if; had_ tells a variable that was unset from
    // one that was empty.
    if (const char* v = std::getenv("VORN_DRIVE_C")) kept_ = v, had_ = true;
    setenv("VORN_DRIVE_C", dir.c_str(), 1);
  }
  ~DriveC() {
    if (had_) {
      setenv("VORN_DRIVE_C", kept_.c_str(), 1);
    } else {
      unsetenv("VORN_DRIVE_C");
    }
  }

 private:
  std::string kept_;
  bool had_ = false;
};

class OnlineTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    std::filesystem::create_directories(tmp.File("ra"));
    door.ra_dir = tmp.File("ra") + "/";
  }
  TempDir tmp;
};

// ---- Activity file ------------------------------------------------------------

TEST_F(OnlineTest, ActivityFileInTheNodeDirectory) {
  DriveC drive(tmp.path());
  std::filesystem::create_directories(tmp.File("SEM"));
  // A node directory in the configuration takes the place of the host directory, and the node
  // number becomes the file's extension.
  door.host_config.set_node_files_dir("C:\\SEM");
  door.host_config.set_multi_line(true);
  door.node_number = 3;
  EXPECT_EQ(ActivityFileName(), "C:\\SEM\\UserDoes.3");

  WriteActivity("Using a door created with VORN v3.00");
  EXPECT_EQ(tmp.Read("SEM/UserDoes.3"), "Using a door created with VORN v3.00\r\n");

  ClearActivity();
  EXPECT_FALSE(std::filesystem::exists(tmp.File("SEM/UserDoes.3")));
}

TEST_F(OnlineTest, ActivityTextIsCutTo70AndGoesToTheHostDirectoryByDefault) {
  door.host_config.set_multi_line(true);
  door.node_number = 12;
  // 75 characters go in and 70 come out; the line end is added after the cut and does not count
  // towards it.
  WriteActivity(std::string(75, 'x'));
  EXPECT_EQ(tmp.Read("ra/UserDoes.12"), std::string(70, 'x') + "\r\n");
}

TEST_F(OnlineTest, SingleLineWritesNothingButShutdownStillDeletes) {
  door.node_number = 2;
  WriteActivity("busy");
  EXPECT_FALSE(std::filesystem::exists(tmp.File("ra/UserDoes.2")));

  // Multi-line operation is still off here, so deleting does not depend on the setting that
  // writing needs.
  tmp.Write("ra/UserDoes.2", "left over\r\n");
  ClearActivity();
  EXPECT_FALSE(std::filesystem::exists(tmp.File("ra/UserDoes.2")));
  // Nothing to delete: still quiet.
  EXPECT_FALSE(EndingOf([] { ClearActivity(); }).has_value());
}

// Another node planted a link at this node's activity file: the door's
// text replaces the link and never reaches the file it points to; at the
// end of the call the door removes its own file, and a link planted then
// stays (the file it points to untouched).
TEST_F(OnlineTest, APlantedLinkIsReplacedNotWrittenThroughNorFollowedWhenRemoving) {
  door.host_config.set_multi_line(true);
  door.node_number = 1;
  const std::string someone(3400, 'y');
  tmp.Write("someone.dat", someone);
  std::filesystem::create_symlink(tmp.File("someone.dat"), tmp.File("ra/UserDoes.1"));
  WriteActivity("Using a door created with VORN v3.00");
  EXPECT_FALSE(std::filesystem::is_symlink(tmp.File("ra/UserDoes.1")));
  EXPECT_EQ(tmp.Read("ra/UserDoes.1"), "Using a door created with VORN v3.00\r\n");
  EXPECT_EQ(tmp.Read("someone.dat"), someone);

  // Removes the door's own file first, so that the link can be put under the same name.
  std::filesystem::remove(tmp.File("ra/UserDoes.1"));
  std::filesystem::create_symlink(tmp.File("someone.dat"), tmp.File("ra/UserDoes.1"));
  ClearActivity();
  EXPECT_TRUE(std::filesystem::is_symlink(tmp.File("ra/UserDoes.1")));
  EXPECT_EQ(tmp.Read("someone.dat"), someone);
}

TEST_F(OnlineTest, ActivityWriteFailureIsIgnored) {
  door.host_config.set_multi_line(true);
  door.ra_dir = tmp.File("missing") + "/";
  EXPECT_FALSE(EndingOf([] { WriteActivity("text"); }).has_value());
}

// ---- Paging status ----------------------------------------------------------

TEST_F(OnlineTest, PageStatusFromTheFile) {
  struct Case {
    const char* content;
    std::uint8_t expected;
  };
  // Only the first line counts. Text that is not wholly a number, or a missing file, gives 1. The
  // number is kept to one byte, so 300 becomes 300 - 256 = 44, and it is not limited to the known
  // statuses: 7 comes back as 7.
  const Case cases[] = {
      {"2\r\n", 2}, {"3", 3}, {" 1 \r\n", 1}, {"abc\r\n", 1}, {"", 1},
      {"2x\r\n", 1}, {"300\r\n", 44}, {"7\r\n2\r\n", 7},
  };
  for (const auto& c : cases) {
    tmp.Write("ra/PAGESTAT.RA", c.content);
    EXPECT_EQ(GetPageStatus(), c.expected) << '"' << c.content << '"';
  }
  std::filesystem::remove(tmp.File("ra/PAGESTAT.RA"));
  EXPECT_EQ(GetPageStatus(), 1);
}

TEST_F(OnlineTest, SetPageStatusWritesTheNumberAsALine) {
  SetPageStatus(3);
  EXPECT_EQ(tmp.Read("ra/PageStat.RA"), "3\r\n");
  EXPECT_EQ(GetPageStatus(), 3);
  // The second write has to replace the first: if it were appended, the first line would still
  // read as 3.
  SetPageStatus(2);
  EXPECT_EQ(GetPageStatus(), 2);
}

TEST_F(OnlineTest, SetPageStatusFailureIsARunTimeError) {
  door.ra_dir = tmp.File("missing") + "/";
  const auto ending = EndingOf([] { SetPageStatus(1); });
  ASSERT_TRUE(ending.has_value());
  EXPECT_GT(ending->error_number, 0);
}

// ---- Sysop availability -------------------------------------------------------

TEST_F(OnlineTest, SysopAvailableByStatusAndPagingHours) {
  // 22 December 2026 is a Tuesday (day 2); the other days have other hours
  // so that the wrong day would show.
  fake.clock.SetDate(2026, 12, 22);
  // Every day is open nearly around the clock, and the cases change day 2 alone, so using another
  // day's hours would turn the closed cases into open ones.
  for (int d = 0; d < 7; ++d) {
    door.host_config.set_page_start(d, "00:00");
    door.host_config.set_page_end(d, "23:59");
  }
  struct Case {
    const char* status;
    const char* start;
    const char* end;
    int hour, minute;
    bool available;
  };
  // Status 2 is never available and 3 always, whatever the hours; others go by the hours. Both
  // ends are excluded: 08:00 to 17:00 is closed at 08:00 sharp. When the start is not before the
  // end, the period runs over midnight, so after the start or before the end is enough: 22:00 to
  // 06:00 is open at 23:30 and 05:59. Equal times leave only that one minute closed.
  const Case cases[] = {
      {"1", "22:00", "06:00", 23, 30, true},  {"1", "22:00", "06:00", 5, 59, true},
      {"1", "22:00", "06:00", 12, 0, false},  {"1", "22:00", "06:00", 22, 0, false},
      {"1", "22:00", "06:00", 6, 0, false},   {"1", "10:00", "10:00", 10, 0, false},
      {"1", "10:00", "10:00", 10, 1, true},   {"1", "10:00", "10:00", 9, 59, true},
      {"1", "08:00", "17:00", 12, 0, true},   {"1", "08:00", "17:00", 8, 0, false},
      {"1", "08:00", "17:00", 17, 30, false}, {"2", "00:00", "23:59", 12, 0, false},
      {"3", "08:00", "09:00", 23, 0, true},
      // A status the door does not know is taken as status 1.
      {"7", "08:00", "17:00", 12, 0, true},   {"7", "08:00", "17:00", 20, 0, false},
      {"0", "08:00", "17:00", 12, 0, true},
  };
  for (const auto& c : cases) {
    tmp.Write("ra/PAGESTAT.RA", std::string(c.status) + "\r\n");
    door.host_config.set_page_start(2, c.start);
    door.host_config.set_page_end(2, c.end);
    fake.clock.SetTime(c.hour, c.minute);
    EXPECT_EQ(SysopAvailable(), c.available)
        << "status " << c.status << " " << c.start << "-" << c.end << " at " << c.hour << ":" << c.minute;
  }
}

TEST_F(OnlineTest, SysopAvailableWithoutAFileUsesThePagingHours) {
  fake.clock.SetDate(2026, 12, 20);  // a Sunday
  // Sunday is day 0. Without a file the status is 1, so the hours decide.
  door.host_config.set_page_start(0, "09:00");
  door.host_config.set_page_end(0, "18:00");
  fake.clock.SetTime(10, 0);
  EXPECT_TRUE(SysopAvailable());
  fake.clock.SetTime(19, 0);
  EXPECT_FALSE(SysopAvailable());
}

// ---- Flag sets ------------------------------------------------------------------

TEST(FlagSetText, OneCharacterPerFlagFromBitZero) {
  struct Case {
    std::uint8_t flags;
    const char* text;
  };
  // The leftmost character is bit 0: 5 is 1 + 4, bits 0 and 2, hence "X-X-----", and 0x80 marks
  // only the last place.
  const Case cases[] = {
      {5, "X-X-----"}, {0, "--------"}, {255, "XXXXXXXX"}, {0x80, "-------X"}, {1, "X-------"},
  };
  for (const auto& c : cases) EXPECT_EQ(FlagSetText(c.flags), c.text) << int(c.flags);
}

}  // namespace
}  // namespace vorn::test
