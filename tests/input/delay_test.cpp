#include "input/delay.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "door/startup.h"
#include "input/key_input.h"
#include "link/fossil.h"
#include "support/door_state.h"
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
  DoorDelay(27);
  EXPECT_EQ(fake.clock.Ticks(), before);
  EXPECT_EQ(fake.clock.total_waited_ms, 0u);
}

// (ms + 27) / 55 ticks, counted as tick changes.
TEST_F(DoorDelayTest, WaitsWholeTicks) {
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

// Nothing the door does not look at keeps a wait due: a local call with a
// line open (which it neither reads nor writes) and a full key queue waits
// out its delay in a few waits, not in waits that end at once for ever.
TEST_F(DoorDelayTest, ALineTheCallDoesNotUseMakesNoWaitDue) {
  SetComPort(0);
  InitFossil();
  KeyInputForTests().local_key_queue.assign(kKeyQueueFillLimit, 'k');
  fake.keyboard.Type("x");
  fake.clock.on_wait = [this] {
    if (fake.clock.waits > 1000) throw std::runtime_error("the delay's waits end at once");
  };
  DoorDelay(1000);
  EXPECT_GE(fake.clock.total_waited_ms, 950u);
  EXPECT_LE(fake.clock.waits, 20);
}

TEST_F(DoorDelayTest, LostCarrierEndsTheCallDuringTheDelay) {
  door.local_mode = false;
  door.exitinfo.set_time_left(30);
  SetComPort(0);
  InitFossil();
  fake.clock.After(300, [this] { fake.line.carrier = false; });
  const auto ending = EndingOf([] { DoorDelay(5000); });
  ASSERT_TRUE(ending.has_value());
  EXPECT_EQ(ending->exit_code, 0);
  EXPECT_EQ(fake.clock.total_waited_ms, 300u) << "the hang-up ends the wait at once";
}

// An empty poll gives the time slice up until the start of the delay's last
// tick, wherever in its tick the delay began; a key ends that wait at once,
// and the delay waits on.
TEST_F(DoorDelayTest, TheWaitEndsOnTheTickTheDelayEndsOn) {
  for (const unsigned into_tick : {0u, 20u, 54u}) {
    fake.clock.AdvanceTicks(1);
    fake.clock.Advance(into_tick);
    const std::uint32_t start = fake.clock.Ticks();
    const int waits = fake.clock.waits;
    DoorDelay(550);  // 10 ticks
    EXPECT_EQ(fake.clock.waits - waits, 1) << into_tick;
    EXPECT_EQ(fake.clock.Ticks(), start + 10) << into_tick;
    EXPECT_EQ(fake.clock.ms_since_midnight, TickStartMs(start + 10)) << into_tick;
  }
  fake.clock.AdvanceTicks(1);
  const std::uint32_t start = fake.clock.Ticks();
  const int waits = fake.clock.waits;
  fake.clock.After(100, [this] { fake.keyboard.Type("k"); });
  DoorDelay(550);
  EXPECT_EQ(fake.clock.waits - waits, 2);
  EXPECT_EQ(fake.clock.ms_since_midnight, TickStartMs(start + 10));
  EXPECT_EQ(KeyInput().local_key_queue, "k");
}

TEST_F(DoorDelayTest, EndsAcrossMidnight) {
  fake.clock.SetTime(23, 59, 59);
  fake.clock.AdvanceTicks(1);
  DoorDelay(2000);
  EXPECT_EQ(fake.clock.day, 23);
  EXPECT_LT(fake.clock.total_waited_ms, 3000u);
  EXPECT_GE(fake.clock.total_waited_ms, 1900u);
}

// A source whose queue is full is not read by the next poll, so it must not
// end the wait: bytes pasted beyond the caller's queue (or keys beyond the
// sysop's) wait in their device while the delay sleeps to its end, and only
// a hang-up ends the wait early.
TEST_F(DoorDelayTest, AFullQueueLeavesItsSourceOutOfTheWait) {
  door.local_mode = false;
  door.exitinfo.set_time_left(30);
  SetComPort(0);
  InitFossil();
  std::vector<WaitSet> sets;
  fake.clock.on_wait = [&] {
    if (sets.size() > 1000) throw std::runtime_error("the delay spins");
  };
  KeyInputForTests().caller_key_queue.assign(kKeyQueueFillLimit, 'p');
  KeyInputForTests().local_key_queue.assign(kKeyQueueFillLimit, 'k');
  fake.line.Send("more pasted keys");
  fake.keyboard.Type("more typed keys");
  const auto record = fake.clock.input_ready;
  fake.clock.input_ready = [&](const WaitSet& fds) {
    sets.push_back(fds);
    return record(fds);
  };
  fake.clock.AdvanceTicks(1);
  const std::uint32_t start = fake.clock.Ticks();
  DoorDelay(550);
  EXPECT_EQ(fake.clock.Ticks(), start + 10);
  ASSERT_EQ(fake.clock.waits, 1) << "one wait, to the delay's end";
  ASSERT_FALSE(sets.empty());
  EXPECT_EQ(sets[0].link_fd, -1);
  EXPECT_EQ(sets[0].link_hangup_fd, kFakeLineFd) << "a hang-up still ends the wait";
  EXPECT_EQ(sets[0].key_fd, -1);
  EXPECT_EQ(fake.line.to_door.size(), 16u) << "the paste waits in the line";

  // With room in the queues again, both wake the wait and are read.
  KeyInputForTests().caller_key_queue.clear();
  KeyInputForTests().local_key_queue.clear();
  sets.clear();
  ReleaseTimeSlice();
  ASSERT_FALSE(sets.empty());
  EXPECT_EQ(sets[0].link_fd, kFakeLineFd);
  EXPECT_EQ(sets[0].key_fd, kFakeKeyboardFd);
}

}  // namespace
}  // namespace vorn::test
