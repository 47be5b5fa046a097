// The caller's stop key during the screen file, with MODEM.RA asking for a
// break after purged output: fifty calls, eight doors at a time on the real
// clock, and every one goes on to its bar. The end of the display waits for
// the line's output to go out; a wait that sleeps through that moment shows
// here as a door that sends nothing more.
#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "e2e/sample_host.h"

namespace vorn::test {
namespace {

constexpr int kCalls = 50;
constexpr int kAtOnce = 8;
constexpr std::size_t kSendBreak = 10;  // MODEM.RA: a break after purged output
// The break's two quarter seconds and the title's animation come after the
// key: a door that goes on reaches its bar well within this.
constexpr int kBarAfterTheKeyMs = 5000;

class StopKeyDoorTest : public SampleDoorTest {};

TEST_F(StopKeyDoorTest, TheStopKeyWithABreakNeverHoldsTheDoor) {
  ASSERT_NO_FATAL_FAILURE(WriteSample("--remote"));
  Patch(Ra() + "/MODEM.RA", kSendBreak, std::string(1, '\x01'));
  // A screen file long enough that the caller's key comes while it is shown.
  std::string art;
  for (int i = 0; i < 3000; ++i) art += "\x1b[1;33mA line of the screen file, shown to the caller\r\n";
  root.Write("door/valdorin.ans", art);

  int frozen = 0;
  for (int started = 0; started < kCalls; started += kAtOnce) {
    // Each door of a round on a host of its own: they all patch the menu and
    // write their caller's record back.
    std::vector<std::unique_ptr<TempDir>> hosts;
    std::vector<std::unique_ptr<DoorProcess>> doors;
    const int round = std::min(kAtOnce, kCalls - started);
    for (int n = 0; n < round; ++n) {
      hosts.push_back(std::make_unique<TempDir>());
      const std::string host = hosts.back()->path();
      ASSERT_NO_FATAL_FAILURE(WriteSampleHost(host));
      const std::string copy = "cp '" + Ra() + "/MODEM.RA' '" + host + "/RA/' && cp '" + DoorDir() +
                               "/valdorin.ans' '" + host + "/door/'";
      ASSERT_EQ(std::system(copy.c_str()), 0);
      DoorProcessOptions o;
      o.program = host + "/door/valdorin";
      o.directory = host + "/RA";
      o.env = {"RA=" + host + "/RA"};
      doors.push_back(std::make_unique<DoorProcess>(o));
    }
    // The callers press s once the screen file has begun.
    std::vector<bool> pressed(round, false), at_bar(round, false);
    std::vector<std::chrono::steady_clock::time_point> pressed_at(round);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeout);
    for (int waiting = round; waiting > 0 && std::chrono::steady_clock::now() < deadline;) {
      // Until one of the doors sends more.
      std::vector<pollfd> lines;
      for (int n = 0; n < round; ++n) {
        if (!at_bar[n] && doors[n]->caller_fd() >= 0) lines.push_back({doors[n]->caller_fd(), POLLIN, 0});
      }
      poll(lines.data(), lines.size(), 10);
      for (int n = 0; n < round; ++n) {
        if (at_bar[n]) continue;
        DoorProcess& door = *doors[n];
        // The caller takes all that has come, as fast as it comes.
        for (std::size_t had = ~std::size_t{0}; had != door.Received().size();) {
          had = door.Received().size();
          door.Watch(0);
        }
        if (!pressed[n] && door.Received().find("A line of the screen file") != std::string::npos) {
          door.Send("s");
          pressed[n] = true;
          pressed_at[n] = std::chrono::steady_clock::now();
        }
        if (pressed[n] && door.Received().find(kBarReady) != std::string::npos) {
          at_bar[n] = true;
          --waiting;
        }
        if (pressed[n] && !at_bar[n] &&
            std::chrono::steady_clock::now() - pressed_at[n] >
                std::chrono::milliseconds(kBarAfterTheKeyMs)) {
          at_bar[n] = true;  // given up on: counted below
          --waiting;
          ++frozen;
          ADD_FAILURE() << "call " << started + n << " sent nothing more after the stop key";
        }
      }
    }
    for (int n = 0; n < round; ++n) {
      EXPECT_TRUE(pressed[n]) << "call " << started + n << " showed no screen file";
      doors[n]->HangUp();
      EXPECT_EQ(doors[n]->Wait(kTimeout), 0);
    }
  }
  EXPECT_EQ(frozen, 0) << "of " << kCalls << " calls";
}

}  // namespace
}  // namespace vorn::test
