/*
 * Checks the date and time strings the door builds from the host clock, by setting the fake clock
 * and comparing the exact text.
 */
#include "rafiles/host_time.h"

#include <gtest/gtest.h>

#include "support/door_test.h"

namespace vorn {
namespace {

using test::DoorTest;

class HostTime : public DoorTest {};

TEST_F(HostTime, TodayDate) {
  // The year keeps its last two digits, so 2000 gives 00 and 2109 gives 09.
  const struct {
    int y, m, d;
    const char* out;
  } cases[] = {
      {2026, 12, 22, "12-22-26"},
      {1995, 3, 7, "03-07-95"},
      {2000, 1, 1, "01-01-00"},
      {2109, 10, 9, "10-09-09"},
  };
  for (const auto& c : cases) {
    fake.clock.SetDate(c.y, c.m, c.d);
    EXPECT_EQ(TodayDate(), c.out);
  }
}

TEST_F(HostTime, TimeOfDay) {
  fake.clock.SetTime(9, 5, 7);
  fake.clock.Advance(420);  // 42 hundredths
  EXPECT_EQ(TimeOfDay(), "09:05");
  EXPECT_EQ(TimeOfDay(true), "09:05:07");
  EXPECT_EQ(TimeOfDay(true, true), "09:05:07.42");
  EXPECT_EQ(TimeOfDay(false, true), "09:05.42");
  // Setting the time also clears the 420 ms advanced above, hence the .00 below.
  fake.clock.SetTime(23, 59, 59);
  EXPECT_EQ(TimeOfDay(true, true), "23:59:59.00");
  fake.clock.SetTime(0, 0, 0);
  EXPECT_EQ(TimeOfDay(true), "00:00:00");
}

}  // namespace
}  // namespace vorn
