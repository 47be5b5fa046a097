#include "link/timing.h"

#include <gtest/gtest.h>

#include "door/door_context.h"
#include "input/key_input.h"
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
  DoorDelay(80);
  EXPECT_EQ(fake.clock.total_waited_ms, 80u);
}

TEST_F(DoorDelayTest, ShortDelaysReturnAtOnce) {
  const std::uint32_t before = fake.clock.Ticks();
  DoorDelay(27);
  EXPECT_EQ(fake.clock.Ticks(), before);
  EXPECT_EQ(fake.clock.total_waited_ms, 0u);
}

// (ms + 27) / 55 ticks, counted as tick changes.
TEST_F(DoorDelayTest, WaitsWholeTicks) {
  struct Case {
    std::uint16_t ms;
    std::uint32_t ticks;
  } cases[] = {{28, 1}, {82, 1}, {83, 2}, {1000, 18}};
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

TEST_F(DoorDelayTest, EndsAcrossMidnight) {
  fake.clock.SetTime(23, 59, 59);
  fake.clock.AdvanceTicks(1);
  DoorDelay(2000);
  EXPECT_EQ(fake.clock.day, 23);
  EXPECT_LT(fake.clock.total_waited_ms, 3000u);
  EXPECT_GE(fake.clock.total_waited_ms, 1900u);
}

}  // namespace
}  // namespace vorn::test
