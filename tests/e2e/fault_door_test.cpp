// The door program overflowing its stack in the middle of a call, with the
// sysop's console on a terminal: it still hands the caller back in order
// (the log line, the record written back, the activity file removed, the
// terminal as it was) and ends with run-time error 216.
#include <gtest/gtest.h>

#include <termios.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "e2e/sample_host.h"

namespace vorn::test {
namespace {

using FaultDoorTest = SampleDoorTest;

TEST_F(FaultDoorTest, AStackOverflowStillHandsTheCallerBackInOrder) {
  node_dir = Ra() + "/NODE1";
  WriteSample("--remote --multi-line --node 1");
  console_terminal = true;
  // The door overflows its stack when it opens its screen file: start-up is
  // done, the console taken, the activity file written.
  const char* asan = std::getenv("ASAN_OPTIONS");
  auto door = Start({}, {"RA=" + Ra(), std::string("LD_PRELOAD=") + VORN_OVERFLOW_PRELOAD,
                         "VORN_TEST_OVERFLOW_ON=valdorin.ans",
                         std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
                             ":verify_asan_link_order=0"});
  EXPECT_EQ(door->Wait(kTimeout), 216);

  const std::regex line(
      "> \\d\\d-[A-Z][a-z][a-z] \\d\\d:\\d\\d:\\d\\d RA01 Runtime error 216 at "
      "[0-9A-F]{4}:[0-9A-F]{4} within door, back to the BBS\\.\r\n$");
  EXPECT_TRUE(std::regex_search(Log("RA1.LOG"), line)) << Log("RA1.LOG");
  ExpectRecordWrittenBack({{kStatusLinePage, 1}});
  EXPECT_FALSE(HasEntry(Ra() + "/SEMA", "USERDOES.1")) << "the activity file stays";
  EXPECT_EQ(ReadFile(MenuPath()), menu_before);

  // The sysop's terminal: taken, then given back, in the modes it had.
  const std::string& console = door->ConsoleOutput();
  const std::size_t taken = console.find("\x1b[?1049h");
  const std::size_t given = console.rfind("\x1b[?1049l");
  ASSERT_NE(taken, std::string::npos);
  ASSERT_NE(given, std::string::npos) << "left on the alternate screen";
  EXPECT_GT(given, taken);
  const termios now = door->ConsoleModes();
  const termios& before = door->ConsoleModesBefore();
  EXPECT_EQ(now.c_lflag, before.c_lflag) << "left in raw mode";
  EXPECT_EQ(now.c_iflag, before.c_iflag);
  EXPECT_EQ(now.c_oflag, before.c_oflag);
}

}  // namespace
}  // namespace vorn::test
