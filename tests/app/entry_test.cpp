/*
 * Checks the steps that run before the choice bar: reading numbers from the configuration, finding
 * the caller's exit record, the endings when a file is absent or cannot be used, and the title
 * animation. The record is looked for through the RA setting first and then in the current
 * directory, so the tests place different records, or none, in the two places. The error tests
 * start the door for a remote caller without opening the customiser's files, then run a single
 * step and search what the line received.
 */
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "app/customiser_state.h"
#include "app/entry.h"
#include "customiser_fixture.h"
#include "term/text_device.h"

namespace vorn::test {
namespace {

TEST(ConfigNumberTest, ReadsDecimalAndDollarHexWithNothingLeftOver) {
  struct Case {
    const char* line;
    std::int16_t value;
  };
  // Leading blanks and tabs are skipped, but anything after the digits, even a blank, makes the
  // value 0. 65537 is 0x10001, whose low 16 bits are 1. 99999999999 does not fit in 32 bits; its
  // low 16 bits would give -6145, so the 0 shows it was refused rather than cut down.
  const Case cases[] = {
      {"12", 12},      {"  12", 12},   {"12 ", 0},       {"$0C", 12},    {"$0c", 12},
      {"", 0},         {"   ", 0},     {"-3", -3},       {"+7", 7},      {"1x", 0},
      {"$", 0},        {"-", 0},       {"$FFFF", -1},    {"\t15", 15},   {"0012", 12},
      {"1 2", 0},      {"-$0C", 0},    {"$G", 0},        {"65537", 1},   {"99999999999", 0},
      // Up to 32 bits a line is a number, kept as its low 16 bits.
      {"4294967295", -1}, {"4294967296", 0}, {"-4294967295", 1}, {"$FFFFFFFF", -1},
      {"$100000000", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ConfigNumber(c.line), c.value) << '"' << c.line << '"';
}

class EntryTest : public CustomiserTest {};

TEST_F(EntryTest, TheSixLinesOfTheConfigurationFillTheirFields) {
  WriteMenu(ActionMenu(1));
  // Enter puts the menu's name in front as line one, so these are lines two to six, column before
  // row, and then a line that must be ignored. $0A is hexadecimal for row 10.
  Enter("  12\r\n$0A\r\n14\r\n7\r\n1\r\nanything after the sixth line\r\n");
  const LoginCustomiserState& c = Customiser();
  EXPECT_EQ(c.menu_file_name, host.File("LOGIN.MNU"));
  EXPECT_EQ(c.bar_column, 12);
  EXPECT_EQ(c.bar_row, 10);
  EXPECT_EQ(c.hilite_colour, 14);
  EXPECT_EQ(c.text_colour, 7);
  EXPECT_EQ(c.bar_colour, 1);
}

TEST_F(EntryTest, AConfigurationWithOnlyTheMenuNameGivesZeros) {
  WriteMenu(ActionMenu(1));
  WriteHost(host, caller);
  // Written by hand because Enter would add the number lines or at least a line end; here the file
  // stops right after the name.
  host.Write("VALDORIN.CFG", "LOGIN.MNU");
  ChangeCustomiser().home_dir = host.path() + "/";
  ReadCustomiserConfig();
  const LoginCustomiserState& c = Customiser();
  EXPECT_EQ(c.menu_file_name, "LOGIN.MNU");
  EXPECT_EQ(c.bar_column, 0);
  EXPECT_EQ(c.bar_row, 0);
  EXPECT_EQ(c.hilite_colour, 0);
  EXPECT_EQ(c.text_colour, 0);
  EXPECT_EQ(c.bar_colour, 0);
}

// The three configuration errors end with code 1, and a caller online reads
// them too.
class EntryErrorTest : public CustomiserTest {
 protected:
  // Starts the door but opens none of the customiser's files, so that a test can arrange the
  // directories first and call the step itself.
  void StartRemote() {
    caller.set_baud_rate(2400);
    WriteHost(host, caller);
    DoorModuleInit();
    DoorStartup();
    // Drops what startup sent, leaving only the step's own output to be searched.
    fake.line.from_door.clear();
  }
  // The lines must arrive together and in this order, each ended by CR LF, though other output may
  // surround them. Error number 0 with exit code 1 tells these endings from run-time errors.
  void ExpectEndsWith(void (*step)(), const std::vector<std::string>& lines) {
    const auto ending = EndingOf(step);
    ASSERT_TRUE(ending.has_value());
    EXPECT_EQ(ending->exit_code, 1);
    EXPECT_EQ(ending->error_number, 0);
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    EXPECT_NE(fake.line.from_door.find(text), std::string::npos) << fake.line.from_door;
  }
};

TEST_F(EntryErrorTest, NoRecordViaRaNorInTheCurrentDirectory) {
  StartRemote();
  TempDir empty;
  // The current directory is otherwise the host's, which holds a record and would satisfy the
  // second search.
  CurrentDirScope in_empty(empty.path());
  ChangeCustomiser().ra_env = empty.path();
  ExpectEndsWith(&OpenCustomiserExitInfo,
                 {" ", "Error! Can not find: EXITINFO.BBS", " ",
                  "Check the SET RA=C:\\RA variable in a singenode system",
                  "Please startup RA from the node<x> path in a multinode system"});
}

// A record that is there but does not open says why; "Can not find" is for
// a record that is not there. Out of descriptors (in a child, whose limit is
// lowered to what it has open), and the record held by another program for
// itself.
TEST_F(EntryErrorTest, ARecordThatIsThereButDoesNotOpenSaysWhy) {
  StartRemote();
  ChangeCustomiser().ra_env = host.path();
  // The lowered limit and the used-up descriptors stay in the child and cannot disturb later
  // tests.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    rlimit lim{};
    getrlimit(RLIMIT_NOFILE, &lim);
    int open_now = 0;
    // Ends as the highest open descriptor plus one: with 0, 1, 2 and 5 open it is 6. The limit is
    // set to that number, since a new descriptor must be below it.
    for (int fd = 0; fd < 1024; ++fd) open_now = fcntl(fd, F_GETFD) >= 0 ? fd + 1 : open_now;
    lim.rlim_cur = static_cast<rlim_t>(open_now);
    setrlimit(RLIMIT_NOFILE, &lim);
    // Fills the gaps below the limit, such as 3 and 4 in that example, so that the next open fails
    // with EMFILE.
    while (dup(0) >= 0) {
    }
    const auto ending = EndingOf(&OpenCustomiserExitInfo);
    const std::string& said = fake.line.from_door;
    // A failed expectation in the child would not reach the parent's results, so the outcome is
    // reduced to one flag and passed on as the exit status.
    const bool right = ending && ending->exit_code == 1 && said.find("Can not find") == std::string::npos &&
                       said.find("Error! Can not open:  " + host.path() + "\\exitinfo.bbs (" +
                                 std::strerror(EMFILE) + ")") != std::string::npos;
    // Returning instead would run the teardown and the remaining tests a second time in the child.
    _exit(right ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "out of descriptors: not said";

  const int held = open(host.File("EXITINFO.BBS").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  // Zeroed start and length make the lock cover the whole file, and this kind of lock also
  // requires the process id to be 0.
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  // The lock belongs to this open file and not to the process, so it conflicts with the door's own
  // open although both happen in one process. An ordinary F_SETLK lock would not.
  ASSERT_EQ(fcntl(held, F_OFD_SETLK, &fl), 0);
  ExpectEndsWith(&OpenCustomiserExitInfo,
                 {" ", "Error! Can not open:  " + host.path() +
                           "\\exitinfo.bbs (another program has it open and refuses this access)",
                  " "});
  close(held);
}

TEST_F(EntryErrorTest, TheRecordIsTakenFromTheCurrentDirectoryWhenRaHasNone) {
  StartRemote();
  TempDir elsewhere;
  ChangeCustomiser().ra_env = elsewhere.path();
  OpenCustomiserExitInfo();
  EXPECT_EQ(Customiser().exitinfo_copy, caller);
  // The bare name, without a directory, records that the second place was used.
  EXPECT_EQ(Customiser().exitinfo_file_name, "exitinfo.bbs");
}

TEST_F(EntryErrorTest, TheRecordViaRaComesFirst) {
  StartRemote();
  TempDir system;
  ExitInfoRecord other = caller;
  // Both places now hold a valid record that differs only in the name, so the comparison shows
  // which one was read.
  other.set_user_name("Somebody Else");
  system.Write("EXITINFO.BBS", Bytes(other));
  ChangeCustomiser().ra_env = system.path();
  OpenCustomiserExitInfo();
  EXPECT_EQ(Customiser().exitinfo_copy, other);
}

// With RA unset the first name is "\exitinfo.bbs": the root of the drive.
TEST_F(EntryErrorTest, WithoutRaTheRootOfTheDriveComesFirstThenTheCurrentDirectory) {
  StartRemote();
  TempDir root;
  // Points the root of drive C at a temporary directory, so the test needs nothing in the real
  // root.
  EnvScope drive("VORN_DRIVE_C", root.path().c_str());
  ChangeCustomiser().ra_env = "";
  ExitInfoRecord in_root = caller;
  in_root.set_user_name("In The Root");
  root.Write("exitinfo.bbs", Bytes(in_root));
  OpenCustomiserExitInfo();
  EXPECT_EQ(Customiser().exitinfo_copy, in_root);
  EXPECT_EQ(Customiser().exitinfo_file_name, "\\exitinfo.bbs");

  // With the root's record gone, a second call must replace both the copy and the file name kept
  // from the first.
  std::filesystem::remove(root.File("exitinfo.bbs"));
  OpenCustomiserExitInfo();
  EXPECT_EQ(Customiser().exitinfo_copy, caller) << "the current directory's";
  EXPECT_EQ(Customiser().exitinfo_file_name, "exitinfo.bbs");
}

TEST_F(EntryErrorTest, NoConfigurationFile) {
  StartRemote();
  TempDir empty;
  ChangeCustomiser().home_dir = empty.path() + "/";
  ExpectEndsWith(&ReadCustomiserConfig, {" ", "Error! Can not find:  " + empty.path() +
                                                  "/VALDORIN.CFG",
                                         " ", "Be sure that VALDORIN.CFG exists in path"});
}

TEST_F(EntryErrorTest, TheRecordHeldShortOfAWholeRecordIsARunTimeError) {
  StartRemote();
  // Cut only after StartRemote, because the door's own startup reads the host's files as well.
  host.Write("EXITINFO.BBS", Bytes(caller).substr(0, 1000));
  ChangeCustomiser().ra_env = host.path();
  const auto ending = EndingOf(&OpenCustomiserExitInfo);
  ASSERT_TRUE(ending.has_value());
  EXPECT_EQ(ending->error_number, 100);
  EXPECT_EQ(ending->exit_code, 100);
}

TEST_F(EntryTest, TheTitleFadesInAndOutAndIsWipedWhereTheBarGoes) {
  WriteMenu(ActionMenu(1));
  Enter("10\r\n5\r\n14\r\n7\r\n1\r\n");
  // Set after Enter, which empties the title so that other tests skip the animation.
  ChangeCustomiser().title_text = "Valdorin \xFE sKyFoRgE`f0: ";
  // What the first cell of the title shows while each wait runs.
  std::vector<int> shades;
  fake.clock.on_wait = [&shades] {
    // The cell counts only while it holds the title's first letter; -1 means the title is not
    // there. The mask keeps the foreground colour.
    const int attr = Console().screen.Char(4, 9) == 'V' ? Console().screen.Attr(4, 9) & 0x0F : -1;
    // Equal shades in a row are stored once, so the list does not depend on how many waits one
    // step of the fade takes.
    if (shades.empty() || shades.back() != attr) shades.push_back(attr);
  };
  const std::uint64_t before = fake.clock.total_waited_ms;
  PlayTitleAnimation();
  fake.clock.on_wait = nullptr;
  const std::uint64_t waited = fake.clock.total_waited_ms - before;
  EXPECT_EQ(shades, (std::vector<int>{-1, 8, 7, 15, 7, 8})) << "dark grey, grey, white, back";
  // 300 + 190 + 190 + 480 + 190 + 190 ms, each rounded to whole ticks of 55 ms.
  EXPECT_GE(waited, 1300u);
  // The nominal sum is 1540 ms. Rounded to the nearest tick the waits are 5, 3, 3, 9, 3 and 3
  // ticks, or 1430 ms; the bounds leave room for either.
  EXPECT_LE(waited, 1650u);
  // Row 5, from column 10: 27 dark-grey blanks where the bar goes next.
  const std::string row = ScreenRowText(4);
  EXPECT_EQ(row.substr(9, 27), std::string(27, ' '));
  EXPECT_EQ(Console().screen.Attr(4, 9) & 0x0F, 8);
  // The bar's place ends at index 9 + 27 = 36, which leaves 44 of the 80 columns to be blank.
  EXPECT_EQ(row.substr(9 + 27), std::string(80 - 36, ' ')) << "nothing of the title is left";
}

}  // namespace
}  // namespace vorn::test
