/*
 * Runs DoorDelay on a fake clock, keyboard and line, and judges it by the time and ticks those
 * record. Once the door has started, the delay is counted in clock ticks and looks after keys and
 * carrier as it goes; before that it is a plain wait in milliseconds. The fixture sets up a
 * started, local door, and tests that need another state change the flags before the call.
 */
#include "link/timing.h"

#include <gtest/gtest.h>

#include <vector>

#include "door/door_context.h"
#include "input/key_input.h"
#include "link/fossil.h"
#include "support/door_test.h"

namespace vorn::test {
namespace {

class DoorDelayTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    door.door_started = true;
    door.local_mode = true;
  }
};

TEST_F(DoorDelayTest, BeforeStartUpItIsAPlainDelay) {
  door.door_started = false;
  fake.keyboard.Type("y");
  DoorDelay(80);
  EXPECT_EQ(fake.clock.total_waited_ms, 80u);
  EXPECT_EQ(fake.keyboard.keys.size(), 1u) << "nothing is polled";
  EXPECT_TRUE(KeyInput().local_key_queue.empty());
}

TEST_F(DoorDelayTest, ShortDelaysReturnAtOnce) {
  const std::uint32_t before = fake.clock.Ticks();
  // (27 + 27) / 55 is 0 ticks, so there is nothing to wait for.
  DoorDelay(27);
  EXPECT_EQ(fake.clock.Ticks(), before);
  EXPECT_EQ(fake.clock.total_waited_ms, 0u);
}

// (ms + 27) / 55 ticks, counted as tick changes.
TEST_F(DoorDelayTest, WaitsWholeTicks) {
  // 82 + 27 = 109 gives 1 tick and 83 + 27 = 110 gives 2. In 16 bits 65535 + 27 would wrap to 26
  // and give 0 ticks.
  struct Case {
    std::uint16_t ms;
    std::uint32_t ticks;
  } cases[] = {{28, 1}, {82, 1}, {83, 2}, {1000, 18},
               {65535, 1192}};  // ms + 27 does not wrap round to nothing
  door.exitinfo.set_time_left(30);  // the longest delay takes over a minute
  for (const Case& c : cases) {
    fake.clock.AdvanceTicks(1);  // start at a tick boundary
    const std::uint32_t before = fake.clock.Ticks();
    DoorDelay(c.ms);
    EXPECT_EQ(fake.clock.Ticks() - before, c.ticks) << c.ms << " ms";
  }
}

TEST_F(DoorDelayTest, KeysTypedDuringTheDelayStayQueued) {
  fake.keyboard.Type("y");
  DoorDelay(200);
  EXPECT_EQ(KeyInput().local_key_queue, "y");
}

TEST_F(DoorDelayTest, StatusPageKeysWorkDuringTheDelay) {
  door.exitinfo.set_status_line_page(1);
  fake.keyboard.TypeExtended(0x3D);  // F3
  DoorDelay(200);
  EXPECT_EQ(door.exitinfo.status_line_page(), 3);
  EXPECT_TRUE(KeyInput().local_key_queue.empty());
}

TEST_F(DoorDelayTest, LostCarrierEndsTheCallDuringTheDelay) {
  door.local_mode = false;
  door.exitinfo.set_time_left(30);
  SetComPort(0);
  InitFossil();
  // The carrier drops at 300 ms, so the delay must notice within 200 ms more instead of running on
  // to 5000.
  fake.clock.on_wait = [this] {
    if (fake.clock.total_waited_ms >= 300) fake.line.carrier = false;
  };
  const auto ending = EndingOf([] { DoorDelay(5000); });
  ASSERT_TRUE(ending.has_value());
  EXPECT_EQ(ending->exit_code, 0);
  EXPECT_LT(fake.clock.total_waited_ms, 500u);
}

TEST_F(DoorDelayTest, EachEmptyPollWaitsAtMostOneTick) {
  std::vector<std::uint64_t> at;
  fake.clock.on_wait = [&] { at.push_back(fake.clock.total_waited_ms); };
  fake.clock.AdvanceTicks(1);
  const std::uint64_t start = fake.clock.total_waited_ms;
  DoorDelay(550);  // 10 ticks
  ASSERT_GE(at.size(), 10u);
  EXPECT_EQ(at.front(), start);
  for (std::size_t i = 1; i < at.size(); ++i) EXPECT_LE(at[i] - at[i - 1], 55u);
}

TEST_F(DoorDelayTest, EndsAcrossMidnight) {
  fake.clock.SetTime(23, 59, 59);
  fake.clock.AdvanceTicks(1);
  // (2000 + 27) / 55 is 36 ticks, about 1.98 s, and the tick count restarts at midnight about
  // halfway through.
  DoorDelay(2000);
  EXPECT_EQ(fake.clock.day, 23);
  EXPECT_LT(fake.clock.total_waited_ms, 3000u);
  EXPECT_GE(fake.clock.total_waited_ms, 1900u);
}

}  // namespace
}  // namespace vorn::test
