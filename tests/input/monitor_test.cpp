/*
 * Steps a fake clock by ticks and checks what the call monitor does with the time that passed:
 * counting the caller's minutes down, counting inactivity, refreshing the status bar and ending
 * the call. A test typically sets fields of door.exitinfo or of the monitor state, advances the
 * clock, runs MonitorCall or PollInput, and compares the counters, the bar's rows and the bytes
 * sent to the caller. Steps that must end the call run inside EndingOf, which hands the ending
 * back as a value. The recording hooks write to variables at file scope, which SetUp resets before
 * each test.
 */
#include "input/monitor.h"

#include <gtest/gtest.h>

#include <vector>

#include "console/console.h"
#include "door/default_hooks.h"
#include "door/startup.h"
#include "input/key_input.h"
#include "input/status_fixture.h"
#include "input/status_line.h"
#include "link/fossil.h"
#include "support/door_state.h"
#include "term/text_device.h"

namespace vorn::test {
namespace {

// The hooks are installed as plain function pointers and carry no context, so what they see is
// kept at file scope. Without the clearing in SetUp, one test's calls would show up in the next
// test's comparison.
std::vector<int> minute_calls;
std::vector<int> idle_calls;
bool bar_redrawn_between_calls = true;

// Records the minutes left and leaves a mark on the bar, which the redraw
// after each minute must wipe out before the next call.
void RecordingMinuteHook(std::uint16_t m) {
  // Char counts rows and columns from 0, so this is the last cell of screen row 24, the upper row
  // of the bar. The first call has no earlier mark to judge, hence the test for an empty list.
  if (!minute_calls.empty() && Console().screen.Char(23, 79) == '#') bar_redrawn_between_calls = false;
  minute_calls.push_back(m);
  ConsoleForTests().screen.Char(23, 79) = '#';
}

// Answering false lets the call go on however long the silence lasts, so a test can collect
// reports past the fourth minute, where DefaultIdleHook answers true.
bool RecordingIdleHook(std::uint16_t n) {
  idle_calls.push_back(n);
  return false;
}

const std::string kWarn = "WARNING -- Time remaining:";
const std::string kTimeUp = "Sorry, daily time limit exceeded -- call back tomorrow.";

class MonitorTest : public StatusFixture {
 protected:
  void SetUp() override {
    StatusFixture::SetUp();
    minute_calls.clear();
    idle_calls.clear();
    bar_redrawn_between_calls = true;
    door.door_started = true;
    door.exitinfo.set_user_name("JOHN SMITH");
    door.exitinfo.set_baud_rate(2400);
    door.exitinfo.set_time_left(30);
    door.exitinfo.set_minutes_used_today(10);
    door.exitinfo.set_security_level(100);
    SetMinuteHook(&DefaultMinuteHook);
    SetIdleHook(&DefaultIdleHook);
    door.local_mode = false;
    door.com_port = 1;
    SetComPort(0);
    InitFossil();
    BindDoorDevice();
    // The time has to be set before the call below, which takes the current tick as the point to
    // count from. The tests then reckon from 12:00 with 30 minutes left and 10 used.
    fake.clock.SetTime(12, 0);
    MonitorCall();  // counting starts here
  }

  // Moves the clock alone; the monitor notices nothing until its next call, which then sees the
  // whole distance at once.
  void Ticks(unsigned n) { fake.clock.AdvanceTicks(n); }
};

TEST_F(MonitorTest, AMinuteIsExactly1092Ticks) {
  SetMinuteHook(&RecordingMinuteHook);
  // Starting two ticks short of a minute puts both sides of the limit one tick apart: 1091 is
  // still a remainder, 1092 turns into a minute and leaves 0.
  MonitorForTests().time_ticks = 1090;
  Ticks(1);
  MonitorCall();
  EXPECT_EQ(Monitor().time_ticks, 1091);
  EXPECT_EQ(door.exitinfo.time_left(), 30);
  Ticks(1);
  MonitorCall();
  EXPECT_EQ(Monitor().time_ticks, 0);
  EXPECT_EQ(door.exitinfo.time_left(), 29);
  EXPECT_EQ(door.exitinfo.minutes_used_today(), 11);
  EXPECT_EQ(minute_calls, std::vector<int>{29});
}

TEST_F(MonitorTest, FirstStepCountsNothing) {
  // After a reset there is no earlier tick to measure from, so the 5000 ticks before the first
  // call are dropped instead of costing the caller four minutes. The 7 ticks after it are the
  // first to count.
  ResetMonitor();
  Ticks(5000);
  MonitorCall();
  EXPECT_EQ(Monitor().time_ticks, 0);
  EXPECT_EQ(Monitor().idle_ticks, 0);
  Ticks(7);
  MonitorCall();
  EXPECT_EQ(Monitor().time_ticks, 7);
  EXPECT_EQ(Monitor().idle_ticks, 7);
}

TEST_F(MonitorTest, ThreeMinutesBetweenPollsRunTheMinuteStepThreeTimes) {
  SetMinuteHook(&RecordingMinuteHook);
  ShowStatusPage(1);
  // 3281 ticks in one step: the minute step runs three times, taking the caller from 30 to 27 and
  // the minutes used from 10 to 13, and the 5 ticks over stay for the next minute.
  Ticks(3 * 1092 + 5);
  MonitorCall();
  EXPECT_EQ(minute_calls, (std::vector<int>{29, 28, 27}));
  EXPECT_TRUE(bar_redrawn_between_calls);
  EXPECT_NE(Console().screen.Char(23, 79), '#');  // redrawn after the last one too
  EXPECT_EQ(Monitor().time_ticks, 5);
  EXPECT_EQ(door.exitinfo.minutes_used_today(), 13);
  EXPECT_EQ(RowText(25).substr(0, 30), "Security: 100   Time: 27 mins ");
}

// The warning names the minutes left after the step, so 4 before gives "3 minutes" and 5 before,
// which leaves 4, stays silent. The wording keeps its plural at 1.
TEST_F(MonitorTest, WarningsInTheLastThreeMinutes) {
  struct Case {
    int before;
    std::string shown;
  };
  const Case cases[] = {
      {5, ""},
      {4, kWarn + " 3 minutes!\a\r\n"},
      {3, kWarn + " 2 minutes!\a\r\n"},
      {2, kWarn + " 1 minutes!\a\r\n"},
  };
  for (const Case& c : cases) {
    // The fake line gathers what is sent, so it is emptied before each case to compare that case's
    // output alone.
    fake.line.from_door.clear();
    RestartIdleCount();  // the caller is typing meanwhile
    door.exitinfo.set_time_left(c.before);
    Ticks(1092);
    MonitorCall();
    EXPECT_EQ(fake.line.from_door, c.shown) << c.before;
    EXPECT_EQ(door.exitinfo.time_left(), c.before - 1);
  }
}

TEST_F(MonitorTest, SeveralMinutesAtOnceWarnInOrder) {
  door.exitinfo.set_time_left(4);
  // The minute hook sees each minute in turn, 3 and then 2. A single call with the final count
  // would lose the first warning.
  Ticks(2 * 1092);
  MonitorCall();
  EXPECT_EQ(fake.line.from_door, kWarn + " 3 minutes!\a\r\n" + kWarn + " 2 minutes!\a\r\n");
}

TEST_F(MonitorTest, LastMinuteShowsTimeUpAndEndsTheCall) {
  door.exitinfo.set_time_left(1);
  Ticks(1092);
  // Going from 1 to 0 ends the call as a normal exit, with code 0 and no error number. The minute
  // is already booked by then: 0 left and 11 used.
  const auto ending = EndingOf([] { MonitorCall(); });
  ASSERT_TRUE(ending.has_value());
  EXPECT_EQ(ending->exit_code, 0);
  EXPECT_EQ(ending->error_number, 0);
  EXPECT_EQ(fake.line.from_door, kTimeUp + "\r\n");
  EXPECT_EQ(door.exitinfo.time_left(), 0);
  EXPECT_EQ(door.exitinfo.minutes_used_today(), 11);
}

TEST_F(MonitorTest, ACountBelowZeroEndsTheCall) {
  // The recording hook sends nothing and ends nothing, so the ending must come from the monitor
  // itself. The count goes from 0 to -1, which the hook's 16-bit unsigned parameter shows as
  // 65535.
  SetMinuteHook(&RecordingMinuteHook);
  door.exitinfo.set_time_left(0);
  Ticks(1092);
  const auto ending = EndingOf([] { MonitorCall(); });
  ASSERT_TRUE(ending.has_value());
  EXPECT_EQ(ending->exit_code, 0);
  EXPECT_EQ(minute_calls, std::vector<int>{65535});
}

TEST_F(MonitorTest, FrozenTimeStopsTheCountButNotTheIdleCount) {
  SetTimeFrozen(true);
  SetIdleHook(&RecordingIdleHook);
  // 100 polls of 110 ticks make 11000 ticks, a little over ten minutes of silence. At least nine
  // reports must have come, which also guards the index 8 below.
  for (int i = 0; i < 100; ++i) {
    Ticks(110);
    MonitorCall();
    CheckInactivity();
  }
  EXPECT_EQ(door.exitinfo.time_left(), 30);
  EXPECT_EQ(door.exitinfo.minutes_used_today(), 10);
  EXPECT_EQ(Monitor().time_ticks, 0);
  ASSERT_GE(idle_calls.size(), 9u);
  EXPECT_EQ(idle_calls.front(), 1);
  EXPECT_EQ(idle_calls[8], 9);
}

TEST_F(MonitorTest, IdleHookSeesRisingMinutesAboutOncePerMinute) {
  SetIdleHook(&RecordingIdleHook);
  // Reports come at the first poll past each minute: 1100, 2200 and 3300 ticks, just beyond 1092,
  // 2184 and 3276.
  for (int i = 0; i < 33; ++i) {  // 3300 ticks: just over three minutes
    Ticks(100);
    MonitorCall();
    CheckInactivity();
  }
  EXPECT_EQ(idle_calls, (std::vector<int>{1, 2, 3}));
}

TEST_F(MonitorTest, InactivityWarnsAtThreeMinutesAndEndsAtFour) {
  // Declared outside the lambda so that its value outlives the ending. The call ends inside
  // PollInput, before the increment, so the count names the index of the poll that ended it.
  int polls = 0;
  const auto ending = EndingOf([&] {
    for (; polls < 100; ++polls) {
      Ticks(100);
      PollInput();
      if (polls == 35) {
        // Three minutes and a little: the warning is out, the call goes on.
        EXPECT_EQ(fake.line.from_door, "You are about to be disconnected for inactivity!\a\r\n");
      }
    }
  });
  ASSERT_TRUE(ending.has_value());
  EXPECT_EQ(ending->exit_code, 0);
  EXPECT_EQ(polls, 43);  // the 44th poll is past 4 x 1092 ticks
  EXPECT_EQ(fake.line.from_door,
            "You are about to be disconnected for inactivity!\a\r\n"
            "* User Inactivity Timeout, Disconnecting *\a\r\n");
  EXPECT_NE(Log().find("Keyboard inactivity timeout. User disconnected."), std::string::npos);
  EXPECT_FALSE(fake.line.dtr);
}

TEST_F(MonitorTest, AKeyFromEitherSideRestartsTheIdleCount) {
  SetIdleHook(&RecordingIdleHook);
  // Each round of 2000 ticks passes one minute mark, 1092, but not the second at 2184. Were the
  // key in the first round not to restart the count, the silence would run on to 4000 ticks and
  // bring reports for minutes 2 and 3.
  for (int side = 0; side < 2; ++side) {
    for (int i = 0; i < 20; ++i) {
      Ticks(100);
      PollInput();
    }
    if (side == 0) {
      fake.keyboard.Type("x");
    } else {
      fake.line.Send("y");
    }
    PollInput();
    EXPECT_EQ(Monitor().idle_ticks, 0);
    EXPECT_EQ(Monitor().idle_mark, 0);
    GetKey();
  }
  // Two stretches of 2000 ticks each: one report apiece, never a third minute.
  EXPECT_EQ(idle_calls, (std::vector<int>{1, 1}));
}

TEST_F(MonitorTest, MidnightLosesOnlyThePollingIntervalAndRefreshesTheClock) {
  SetMinuteHook(&RecordingMinuteHook);
  fake.clock.SetTime(23, 59, 0);
  // The reset makes the next call take 23:59 as its starting point. The 1000 ticks that span
  // midnight are then left out, so 500 stays 500, and the 592 that follow complete the minute at
  // 1092.
  ResetMonitor();
  ShowStatusPage(4);
  MonitorCall();
  EXPECT_EQ(RowText(24).substr(67, 12), "[Time:23:59]");
  Ticks(500);
  MonitorCall();
  EXPECT_EQ(Monitor().time_ticks, 500);
  Ticks(1000);  // across midnight
  MonitorCall();
  EXPECT_EQ(Monitor().time_ticks, 500);
  EXPECT_EQ(RowText(24).substr(67, 12), "[Time:00:00]");
  Ticks(592);
  MonitorCall();
  EXPECT_EQ(minute_calls, std::vector<int>{29});
  EXPECT_EQ(Monitor().time_ticks, 0);
}

// The wall clock set between two steps, forward or back: the step counts
// the time that passed (100 ticks here, within the tick the two clocks are
// apart), not the step, towards the caller's time and his inactivity.
TEST_F(MonitorTest, AWallClockSetBetweenTwoStepsCountsTheTimeThatPassed) {
  struct Case {
    const char* what;
    int hour, minute, second;  // the wall clock set to this after 50 ticks
  };
  const Case cases[] = {
      {"not set", -1, 0, 0},
      {"five minutes on", 12, 5, 3},
      {"an hour on", 13, 0, 3},
      {"ten minutes back", 11, 50, 3},
      {"over midnight", 0, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without the reset the ticks of one case would add to the next, and setting the clock back to
    // noon would itself fall between two steps.
    ResetMonitor();
    fake.clock.SetTime(12, 0);
    MonitorCall();
    Ticks(50);
    // At 18.2 ticks a second, 50 ticks are about 2.7 seconds, so second 3 keeps the new time close
    // to a pure jump in hours and minutes. A negative hour leaves the clock alone.
    if (c.hour >= 0) fake.clock.SetTime(c.hour, c.minute, c.second);
    Ticks(50);
    MonitorCall();
    EXPECT_NEAR(Monitor().time_ticks, 100, 1);
    EXPECT_NEAR(Monitor().idle_ticks, 100, 1);
    EXPECT_EQ(door.exitinfo.time_left(), 30);
  }
}

TEST_F(MonitorTest, PageOneTimeFieldFollowsTheTimeLeft) {
  door.exitinfo.set_time_left(100);
  ShowStatusPage(1);
  MonitorCall();
  EXPECT_EQ(RowText(25).substr(0, 32), "Security: 100   Time: 100 mins  ");
  // The field is written ten columns wide from column 23, so the blanks after "99 mins" wipe out
  // the end of the longer "100 mins".
  door.exitinfo.set_time_left(99);
  MonitorCall();
  EXPECT_EQ(RowText(25).substr(0, 32), "Security: 100   Time: 99 mins   ");
  EXPECT_EQ(RowAttrs(25).substr(22, 10), std::string(10, static_cast<char>(kStatusAttr)));
  EXPECT_EQ(RowText(25).substr(56, 12), std::string(12, ' '));  // no chat request, no label

  // Unchanged: nothing is written.
  ConsoleForTests().screen.Char(24, 22) = '*';
  MonitorCall();
  EXPECT_EQ(Console().screen.Char(24, 22), '*');
}

TEST_F(MonitorTest, PageOneWantsChatLabelAppearsAtTheNextPoll) {
  ShowStatusPage(1);
  MonitorCall();
  door.exitinfo.set_wants_chat(true);
  MonitorCall();
  EXPECT_EQ(RowText(25).substr(56, 12), "[WANTS CHAT]");
  EXPECT_EQ(RowAttrs(25).substr(56, 12), std::string(12, static_cast<char>(kChatAttr)));
  // A cleared request leaves the label until the next full redraw.
  door.exitinfo.set_wants_chat(false);
  MonitorCall();
  EXPECT_EQ(RowText(25).substr(56, 12), "[WANTS CHAT]");
  // Numbers 11 to 20 redraw pages 1 to 10 even when the page is already on display; plain 1 would
  // change nothing here.
  ShowStatusPage(11);
  EXPECT_EQ(RowText(25).substr(56, 12), std::string(12, ' '));
}

TEST_F(MonitorTest, RefreshesTouchOnlyThePageOnDisplay) {
  ShowStatusPage(3);
  const ScreenBuffer before = Console().screen;
  // Both values belong to page 1. Written without regard to the page on display, they would
  // overwrite cells of page 3.
  door.exitinfo.set_time_left(12);
  door.exitinfo.set_wants_chat(true);
  Ticks(5000);
  SetMinuteHook(nullptr);
  MonitorCall();  // four minutes: the forced redraws draw page 3 again
  EXPECT_TRUE(Console().screen == before);
}

TEST_F(MonitorTest, PageFourClockRefreshesAfterAMinute) {
  SetTimeFrozen(true);  // no minute step redraws the page meanwhile
  ShowStatusPage(4);
  MonitorCall();
  ConsoleForTests().screen.Char(23, 67) = '*';
  Ticks(1092);  // 12:01, but not yet past the mark + 1092
  MonitorCall();
  EXPECT_EQ(Console().screen.Char(23, 67), '*');
  Ticks(1);
  MonitorCall();
  EXPECT_EQ(RowText(24).substr(67, 12), "[Time:12:01]");
  EXPECT_EQ(RowAttrs(24).substr(67, 12), std::string(12, static_cast<char>(kStatusAttr)));
}

TEST_F(MonitorTest, StatusWritesKeepTheCursorAndAttribute) {
  ShowStatusPage(1);
  ConsoleGotoXY(10, 5);
  ConsoleSetTextAttr(0x2A);
  // Changing both values makes the next call write the time field and the chat label, each of
  // which needs a cursor position or colour of its own.
  door.exitinfo.set_time_left(7);
  door.exitinfo.set_wants_chat(true);
  MonitorCall();
  EXPECT_EQ(ConsoleWhereX(), 10);
  EXPECT_EQ(ConsoleWhereY(), 5);
  EXPECT_EQ(ConsoleTextAttr(), 0x2A);
}

TEST_F(MonitorTest, CarrierLossInARemoteCallLogsAndEnds) {
  fake.line.carrier = false;
  const auto ending = EndingOf([] { MonitorCall(); });
  ASSERT_TRUE(ending.has_value());
  EXPECT_EQ(ending->exit_code, 0);
  EXPECT_NE(Log().find("Carrier lost."), std::string::npos);
  // The log records the loss, but nothing is sent to a caller who is gone.
  EXPECT_EQ(fake.line.from_door, "");
}

TEST_F(MonitorTest, LocalCallNeverTestsTheCarrier) {
  door.local_mode = true;
  fake.line.carrier = false;
  EXPECT_FALSE(EndingOf([] { MonitorCall(); }).has_value());
  EXPECT_EQ(Log().find("Carrier lost."), std::string::npos);
}

TEST_F(MonitorTest, AdjustTimeLeftMovesMinutesBothWays) {
  SetMinuteHook(&RecordingMinuteHook);
  ShowStatusPage(1);
  // Minutes move between the two counters and their sum stays 40: 25 and 15, then 28 and 12. The
  // minute hook is not called, as no minute has passed.
  AdjustTimeLeft(-5);
  EXPECT_EQ(door.exitinfo.time_left(), 25);
  EXPECT_EQ(door.exitinfo.minutes_used_today(), 15);
  EXPECT_EQ(RowText(25).substr(22, 10), "25 mins   ");  // the monitor ran
  AdjustTimeLeft(3);
  EXPECT_EQ(door.exitinfo.time_left(), 28);
  EXPECT_EQ(door.exitinfo.minutes_used_today(), 12);
  EXPECT_TRUE(minute_calls.empty());
}

TEST_F(MonitorTest, AdjustTimeLeftToZeroDoesNotEndTheCall) {
  door.exitinfo.set_time_left(3);
  // Zero reached by an adjustment leaves the call running, unlike the minute step that counts down
  // from 1 to 0.
  EXPECT_FALSE(EndingOf([] { AdjustTimeLeft(-3); }).has_value());
  EXPECT_EQ(door.exitinfo.time_left(), 0);
}

TEST_F(MonitorTest, DefaultIdleHookAnswers) {
  struct Case {
    int minutes;
    bool ends;
    std::string shown;
  };
  const Case cases[] = {
      {1, false, ""},
      {2, false, ""},
      {3, false, "You are about to be disconnected for inactivity!\a\r\n"},
      {4, true, "* User Inactivity Timeout, Disconnecting *\a\r\n"},
      // A report that comes late and skips the fourth minute ends the call
      // too: the caller is not kept past the limit.
      {5, true, "* User Inactivity Timeout, Disconnecting *\a\r\n"},
      {59, true, "* User Inactivity Timeout, Disconnecting *\a\r\n"},
  };
  for (const Case& c : cases) {
    fake.line.from_door.clear();
    EXPECT_EQ(DefaultIdleHook(c.minutes), c.ends) << c.minutes;
    EXPECT_EQ(fake.line.from_door, c.shown) << c.minutes;
  }
}

// When the next monitoring step has something to do while nobody types:
// ticks on from the last step.
TEST_F(MonitorTest, TheNextActionOfTheMonitor) {
  // A minute is due when time_ticks reaches 1092, but an inactivity report or the page 4 clock
  // needs more than 1092 ticks since its mark. With 1000 counted, that gives 92 against 93 in the
  // table.
  constexpr std::uint32_t kLast = 1092u * 60 * 12;  // noon
  struct Case {
    const char* what;
    std::uint16_t time_ticks, idle_ticks, idle_mark;
    bool frozen, idle_counting;
    std::uint8_t page;
    std::int64_t clock_mark;  // -1: as the last step left it
    std::uint32_t last;
    std::uint32_t ticks_ahead;
  } cases[] = {
      {"the next minute comes before the inactivity report", 0, 0, 0, false, true, 1, -1, kLast, 1092},
      {"a minute partly counted", 1000, 1000, 0, false, true, 1, -1, kLast, 92},
      {"a minute counted outside a step is due", 1100, 0, 0, false, true, 1, -1, kLast, 0},
      {"frozen time: the inactivity report", 1000, 1000, 0, true, true, 1, -1, kLast, 93},
      {"a report made: the next one 1093 ticks on", 0, 2186, 2186, true, true, 1, -1, kLast, 1093},
      {"a report overdue waits for the poll that checks", 0, 1200, 0, false, true, 1, -1, kLast, 1092},
      {"nothing counts: the day's last tick", 0, 0, 0, true, false, 1, -1, kLast,
       kTicksPerDay - 1 - kLast},
      {"the day's last tick: midnight next", 0, 0, 0, false, true, 1, -1, kTicksPerDay - 1, 1},
      {"just after midnight: the tick after", 0, 0, 0, false, true, 1, -1, 0, 1},
      {"page 4: its clock 1093 ticks after it was written", 0, 0, 0, true, false, 4, kLast - 93,
       kLast, 1000},
      {"page 4 just selected: its clock at the next tick", 0, 0, 0, true, false, 4, kLast - 5000,
       kLast, 1},
      {"page 4 after midnight: at the next tick", 0, 0, 0, true, false, 4, kLast + 7, kLast, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MonitorState& m = MonitorForTests();
    m.last_tick = static_cast<std::int32_t>(c.last);
    m.time_ticks = c.time_ticks;
    m.idle_ticks = c.idle_ticks;
    m.idle_mark = c.idle_mark;
    m.idle_counting = c.idle_counting;
    m.clock_mark = c.clock_mark < 0 ? c.last : static_cast<std::uint32_t>(c.clock_mark);
    SetTimeFrozen(c.frozen);
    door.exitinfo.set_status_line_page(c.page);
    WakeTime wake(c.last);
    MonitorWakeTime(wake);
    EXPECT_EQ(wake.ticks_ahead, c.ticks_ahead);
    // The monitor states its next action in ticks and leaves the microsecond limit as it was.
    EXPECT_EQ(wake.within_us, kNoWake);
    // Looked at a few ticks later, the same moment is that much nearer.
    WakeTime later(c.last + 1);
    MonitorWakeTime(later);
    // An action already due stays at 0 and does not run below it.
    EXPECT_EQ(later.ticks_ahead, c.ticks_ahead == 0 ? 0 : c.ticks_ahead - 1);
  }
}

}  // namespace
}  // namespace vorn::test
