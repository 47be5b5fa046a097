// The door program run on the sample host system, the caller scripted on
// the line: what the caller receives, the exit code, and what the door did
// to the login menu and to the caller's record, byte by byte.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/wait.h>

#include <csignal>

#include <cctype>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "e2e/sample_host.h"
#include "support/door_process.h"
#include "support/temp_dir.h"

namespace vorn::test {
namespace {

TEST_F(SampleDoorTest, EachChoiceByLetterOrArrowRewritesTheActionItems) {
  struct Case {
    const char* what;
    std::string keys;
    char hot_key;
  };
  // A caller who never used Setup has every item marked: Custom gives every
  // action item Ctrl-A, as No does.
  const Case cases[] = {
      {"y", "y\r", ' '},
      {"N", "N\r", '\x01'},
      {"Enter: Custom", "\r", '\x01'},
      {"Right twice: Yes", "\x1b[C\x1b[C\r", ' '},
      {"Left three times: No", "\x1b[D\x1b[D\x1b[D\r", '\x01'},
      {"Left then Right: Custom", "\x1b[D\x1b[C\r", '\x01'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteSample();
    auto door = Start();
    ASSERT_TRUE(door->WaitFor(kBarReady, kTimeout)) << door->Received();
    door->Send(c.keys);
    EXPECT_EQ(door->Wait(kTimeout), 0);
    EXPECT_EQ(ReadFile(MenuPath()), PatchedMenu(menu_before, [&](int) { return c.hot_key; }));
    ExpectRecordWrittenBack();
  }
}

TEST_F(SampleDoorTest, SetupThenEscapeThenCustomUsesTheChangedMark) {
  WriteSample();
  auto door = Start();
  ASSERT_TRUE(door->WaitFor(kBarReady, kTimeout));
  EXPECT_NE(door->Received().find("sKyFoRgE"), std::string::npos) << "the title was played";
  door->Send("s");
  ASSERT_TRUE(door->WaitFor("SETUP", kTimeout));
  door->Send("\r");
  const std::size_t list = door->WaitForAfter("custom login.", 0, kTimeout);
  ASSERT_NE(list, std::string::npos) << door->Received();
  // The bar is on item 1: unmark it, then down and mark off item 2 twice
  // (which leaves it marked), then leave.
  door->Send(" ");
  door->Send("\x1b[B  ");
  door->Send("\x1b");
  const std::size_t back = door->WaitForAfter(kBarReady, list, kTimeout);
  ASSERT_NE(back, std::string::npos) << "the bar comes back";
  EXPECT_EQ(door->Received().find("sKyFoRgE", list), std::string::npos) << "without the title";
  door->Send("\r");
  EXPECT_EQ(door->Wait(kTimeout), 0);
  EXPECT_EQ(ReadFile(MenuPath()),
            PatchedMenu(menu_before, [](int n) { return n == 1 ? ' ' : '\x01'; }));
  EXPECT_EQ(NetmailCredit(), 0x00000001u) << "all but item 1 marked, stored complemented";
  ExpectRecordWrittenBack({{kNetmailCredit, 4}});
}

TEST_F(SampleDoorTest, NoRecordForTheCustomiserEndsWithCodeOne) {
  WriteSample();
  // RA names a directory that holds the host's CONFIG.RA but no EXITINFO.BBS,
  // and the door starts where there is none either.
  TempDir wrong_ra, elsewhere;
  fs::copy_file(Ra() + "/CONFIG.RA", wrong_ra.File("CONFIG.RA"));
  auto door = Start(elsewhere.path(), {"RA=" + wrong_ra.path()});
  EXPECT_EQ(door->Wait(kTimeout), 1);
  EXPECT_NE(door->Received().find(" \r\nError! Can not find: EXITINFO.BBS\r\n \r\n"
                                  "Check the SET RA=C:\\RA variable in a singenode system\r\n"
                                  "Please startup RA from the node<x> path in a multinode system"
                                  "\r\n"),
            std::string::npos)
      << door->Received();
  EXPECT_EQ(ReadFile(MenuPath()), menu_before);
  ExpectRecordWrittenBack({{kStatusLinePage, 1}});
}

TEST_F(SampleDoorTest, NoConfigurationFileEndsWithCodeOne) {
  WriteSample();
  fs::remove(DoorDir() + "/VALDORIN.CFG");
  auto door = Start();
  EXPECT_EQ(door->Wait(kTimeout), 1);
  EXPECT_NE(door->Received().find(" \r\nError! Can not find:  " + DoorDir() +
                                  "/VALDORIN.CFG\r\n \r\nBe sure that VALDORIN.CFG exists in "
                                  "path\r\n"),
            std::string::npos)
      << door->Received();
  ExpectRecordWrittenBack({{kStatusLinePage, 1}});
}

TEST_F(SampleDoorTest, NoMenuFileEndsWithCodeOne) {
  WriteSample();
  fs::remove(MenuPath());
  auto door = Start();
  EXPECT_EQ(door->Wait(kTimeout), 1);
  EXPECT_NE(door->Received().find(" \r\nError! Can not find:  " + MenuPath() +
                                  "\r\n \r\nBe sure that the menu name in VALDORIN.CFG is "
                                  "correct\r\n"),
            std::string::npos)
      << door->Received();
  EXPECT_FALSE(fs::exists(MenuPath())) << "not created";
  ExpectRecordWrittenBack({{kStatusLinePage, 1}});
}

TEST_F(SampleDoorTest, NoHostSystemEndsWithCodeZeroTouchingNothing) {
  WriteSample();
  TempDir elsewhere;
  auto door = Start(elsewhere.path(), {"RA="});
  EXPECT_EQ(door->Wait(kTimeout), 0);
  EXPECT_EQ(door->Received(), "") << "the line is never opened";
  EXPECT_EQ(ReadFile(ExitInfoPath()), exitinfo_before);
  EXPECT_EQ(ReadFile(MenuPath()), menu_before);
}

TEST_F(SampleDoorTest, TheCallerHangingUpAtTheBarEndsTheCallInOrder) {
  WriteSample();
  auto door = Start();
  ASSERT_TRUE(door->WaitFor(kBarReady, kTimeout));
  door->HangUp();
  EXPECT_EQ(door->Wait(kTimeout), 0);
  EXPECT_NE(Log().find("Carrier lost."), std::string::npos) << Log();
  EXPECT_EQ(ReadFile(MenuPath()), menu_before) << "nothing chosen, nothing rewritten";
  ExpectRecordWrittenBack({{kStatusLinePage, 1}});
}

TEST_F(SampleDoorTest, ANodeOfAMultiLineHostWorksOnItsOwnRecord) {
  node_dir = Ra() + "/NODE2";
  WriteSample("--remote --multi-line --node 2");
  auto door = Start();
  ASSERT_TRUE(door->WaitFor(kBarReady, kTimeout)) << door->Received();
  EXPECT_TRUE(HasEntry(Ra() + "/SEMA", "USERDOES.2")) << "the node's activity text";
  door->Send("n\r");
  EXPECT_EQ(door->Wait(kTimeout), 0);
  EXPECT_EQ(ReadFile(MenuPath()), PatchedMenu(menu_before, [](int) { return '\x01'; }));
  ExpectRecordWrittenBack();
  EXPECT_FALSE(HasEntry(Ra() + "/SEMA", "USERDOES.2")) << "removed at the end";
}

TEST_F(SampleDoorTest, TerminationByTheSystemEndsTheCallInOrder) {
  WriteSample();
  auto door = Start();
  ASSERT_TRUE(door->WaitFor(kBarReady, kTimeout));
  door->Signal(SIGTERM);
  EXPECT_EQ(door->Wait(kTimeout), 0);
  EXPECT_EQ(ReadFile(MenuPath()), menu_before);
  ExpectRecordWrittenBack({{kStatusLinePage, 1}});
}

}  // namespace
}  // namespace vorn::test

namespace vorn::test {
namespace {

// Time the process has spent on a processor so far, in nanoseconds.
long long ProcessorNs(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  long long ns = -1;
  in >> ns;
  return ns;
}

class StalledCallerTest : public SampleDoorTest {
 protected:
  // Starts the door with a screen file far larger than the line holds and a
  // caller who reads nothing: from the start (the door waits for its first
  // bytes to drain before it shows the file), or once the file has begun
  // (the door waits for room to send); answers when the door waits.
  std::unique_ptr<DoorProcess> StartStalled(bool after_first_bytes) {
    WriteSample();
    std::string screen;
    while (screen.size() < (2u << 20)) screen += std::string(78, 'x') + "\r\n";
    std::ofstream(DoorDir() + "/valdorin.ans", std::ios::binary) << screen;
    auto door = Start();
    std::size_t full = 1;
    if (after_first_bytes) {
      EXPECT_TRUE(door->WaitFor(std::string(78, 'x'), kTimeout));
      full = 100u << 10;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeout);
    while (door->Unread() < full && std::chrono::steady_clock::now() < deadline) {
      pollfd none{-1, 0, 0};
      poll(&none, 0, 10);
    }
    EXPECT_GE(door->Unread(), full) << "the door has sent what the caller does not take";
    return door;
  }

  // The signal ends the door in order at both places it waits for output.
  void SignalEndsTheStalledDoor(int sig) {
    for (const bool after_first_bytes : {false, true}) {
      SCOPED_TRACE(after_first_bytes ? "waiting for room to send" : "waiting for output to drain");
      auto door = StartStalled(after_first_bytes);
      door->Signal(sig);
      EXPECT_EQ(door->Wait(kTimeout, false), 0);
      ExpectRecordWrittenBack({{kStatusLinePage, 1}});
      if (sig == SIGHUP) {
        EXPECT_NE(Log().find("Carrier lost."), std::string::npos) << Log();
        std::filesystem::remove(Ra() + "/RA.LOG");
      }
    }
  }
};

// A caller (or a bridge) that takes nothing holds the door in its output;
// a request to end and a hang-up signal still end it in order.
TEST_F(StalledCallerTest, TerminationEndsTheDoorWhileItsOutputWaits) {
  SignalEndsTheStalledDoor(SIGTERM);
}

TEST_F(StalledCallerTest, AHangUpSignalEndsTheDoorWhileItsOutputWaits) {
  SignalEndsTheStalledDoor(SIGHUP);
}

// Keys pasted beyond what the door takes in wait in the line while the bar
// works through them, one a tick: the door sleeps between them instead of
// spinning on the line that stays readable.
TEST_F(SampleDoorTest, APasteLongerThanTheKeyQueueWaitsWithoutKeepingTheDoorBusy) {
  WriteSample();
  auto door = Start();
  ASSERT_TRUE(door->WaitFor(kBarReady, kTimeout));
  door->Send(std::string(100 * 1024, 'x'));
  const std::size_t before = door->Received().size();
  const long long cpu0 = ProcessorNs(door->pid());
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(door->WaitFor("nothing of the kind", 2000)) << "reads the redraws for 2 s";
  const double elapsed_ns =
      std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
  const double busy = static_cast<double>(ProcessorNs(door->pid()) - cpu0) / elapsed_ns;
  EXPECT_GT(door->Received().size(), before) << "the bar went on redrawing for the keys";
  EXPECT_LT(busy, 0.25) << "share of a processor while the paste waits";
  door->HangUp();
  EXPECT_EQ(door->Wait(kTimeout), 0);
}

}  // namespace
}  // namespace vorn::test
