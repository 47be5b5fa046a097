// The door program while the machine's wall clock is set (by hand, or by a
// time service stepping it): the caller's time is the time that passed, and
// the step is not charged to him. libfaketime sets the door's wall clock
// from a file at every look and leaves the clock that is never set alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "e2e/sample_host.h"
#include "state/exitinfo_record.h"

namespace vorn::test {
namespace {

bool HaveFaketime() { return std::system("command -v faketime >/dev/null 2>&1") == 0; }

using WallClockDoorTest = SampleDoorTest;

ExitInfoRecord RecordOf(const std::string& bytes) {
  ExitInfoRecord r;
  std::copy_n(bytes.begin(), std::min(bytes.size(), r.bytes.size()), r.bytes.begin());
  return r;
}

TEST_F(WallClockDoorTest, AStepOfTheWallClockIsNotChargedToTheCaller) {
  ASSERT_TRUE(HaveFaketime()) << "faketime is not installed (tools/install_deps.sh)";
  WriteSample();
  const ExitInfoRecord before = RecordOf(exitinfo_before);
  ASSERT_GT(before.time_left(), 40);
  const std::string clock_file = root.File("faketime.rc");
  root.Write("faketime.rc", "+0\n");
  const char* asan = std::getenv("ASAN_OPTIONS");
  DoorProcessOptions o;
  o.program = DoorDir() + "/valdorin";
  o.directory = NodeDir();
  o.output_file = root.File("door.out");
  // A sanitizer build would refuse libfaketime loaded ahead of its runtime.
  o.env = {"RA=" + Ra(), "FAKETIME_TIMESTAMP_FILE=" + clock_file, "FAKETIME_NO_CACHE=1",
           "FAKETIME_DONT_FAKE_MONOTONIC=1",
           std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":verify_asan_link_order=0"};
  o.wrapper = {"faketime", "-f", "+0", "env", "-u", "FAKETIME"};
  DoorProcess door(o);
  ASSERT_TRUE(door.WaitFor(kBarReady, kTimeout)) << door.Received();
  // Half an hour on, at once: the caller then chooses.
  root.Write("faketime.rc", "+1800\n");
  door.Send("n\r");
  EXPECT_EQ(door.Wait(kTimeout), 0);
  const ExitInfoRecord after = RecordOf(ReadFile(ExitInfoPath()));
  EXPECT_EQ(after.time_left(), before.time_left()) << "the step was charged";
  EXPECT_EQ(after.minutes_used_today(), before.minutes_used_today());
  // The clock shown and written is the wall clock: the time of the end is
  // half an hour on.
  const std::time_t ended = std::time(nullptr) + 1800;
  EXPECT_TRUE(after.time_of_creation() == HhMm(ended) || after.time_of_creation() == HhMm(ended - 60))
      << after.time_of_creation();
}

}  // namespace
}  // namespace vorn::test
