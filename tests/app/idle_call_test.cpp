// A call that idles at the choice bar until the door ends it: the moments,
// in ticks since the bar started, of every warning the caller gets, every
// change of the sysop's status line and the ending. Nobody types; the fake
// clock runs the time, and the door's waits decide where it stops.
//
// The moments follow from the rules: a minute of the caller's time is 1092
// ticks; an inactivity report comes when more than 1092 ticks have passed
// since the last one (1093, 2186, 3279, ...); the clock of status page 4 is
// written again when more than 1092 ticks have passed since it was last
// written, and at midnight; at midnight the step that sees the count restart
// and the step after it count nothing, two ticks when the door looks at
// every tick.
#include <string>
#include <vector>

#include "app/choice_bar.h"
#include "app/customiser_state.h"
#include "console/console.h"
#include "customiser_fixture.h"
#include "util/strings.h"

namespace vorn::test {
namespace {

struct Moment {
  std::uint32_t tick;  // ticks since the bar started
  std::string what;
  bool operator==(const Moment&) const = default;
};

std::string Show(const std::vector<Moment>& moments) {
  std::string out;
  for (const Moment& m : moments) out += std::to_string(m.tick) + " " + m.what + "\n";
  return out;
}

// The words of the caller's output: the warnings, without the codes.
std::string Printable(const std::string& bytes) {
  std::string text;
  bool in_escape = false;
  for (unsigned char c : bytes) {
    if (in_escape) {
      in_escape = !((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
      continue;
    }
    if (c == 0x1B) {
      in_escape = true;
    } else if (c >= 0x20 && c < 0x7F) {
      text += static_cast<char>(c);
    } else if (c == 0x07) {
      text += "<bell>";
    }
  }
  return text;
}

// What of the status bar changes with time: the time left on page 1 (row 25
// from column 23), the clock on page 4 (row 24 from column 68).
std::string TimeField(std::uint8_t page) {
  if (page == 1) return Trim(ScreenRowText(24).substr(22, 10));
  return ScreenRowText(23).substr(67, 12);
}

class IdleCallTest : public CustomiserTest {
 protected:
  // Runs the bar with nobody typing, from hour:minute:second and with the
  // page `page` shown, until the door ends the call.
  std::vector<Moment> IdleToTheEnd(std::uint16_t time_left, std::uint8_t page, int hour,
                                   int minute, int second) {
    caller.set_baud_rate(2400);
    caller.set_time_left(time_left);
    caller.set_status_line_page(page);
    fake.clock.SetTime(hour, minute, second);
    WriteMenu(ActionMenu(2));
    Enter();
    std::vector<Moment> moments;
    const std::uint32_t start = fake.clock.Ticks();
    const auto since_start = [&] { return TicksAhead(start, fake.clock.Ticks()); };
    std::string status = ScreenRowText(23) + ScreenRowText(24);
    std::size_t sent = fake.line.from_door.size();
    bool bar_drawn = false;
    // Both screens are looked at in every wait: nothing changes between a
    // poll and the wait after it, and time passes only in the waits.
    const auto look = [&] {
      const std::string rows = ScreenRowText(23) + ScreenRowText(24);
      if (rows != status) {
        moments.push_back({since_start(), "status " + TimeField(page)});
        status = rows;
      }
      const std::string text = Printable(fake.line.from_door.substr(sent));
      sent = fake.line.from_door.size();
      if (!bar_drawn) {
        bar_drawn = text.find("CUSTOM") != std::string::npos;
        return;
      }
      if (!text.empty()) moments.push_back({since_start(), "caller " + text});
    };
    fake.clock.on_wait = look;
    const auto ending = EndingOf(&RunChoiceBar);
    fake.clock.on_wait = nullptr;
    look();
    EXPECT_TRUE(ending.has_value());
    moments.push_back({since_start(), "ended " + std::to_string(ending ? ending->exit_code : -1)});
    return moments;
  }
};

const std::string kTwoLeft = "caller WARNING -- Time remaining: 2 minutes!<bell>";
const std::string kOneLeft = "caller WARNING -- Time remaining: 1 minutes!<bell>";
const std::string kTimeUp = "caller Sorry, daily time limit exceeded -- call back tomorrow.";
const std::string kIdleWarning = "caller You are about to be disconnected for inactivity!<bell>";
const std::string kIdleEnd = "caller * User Inactivity Timeout, Disconnecting *<bell>";

TEST_F(IdleCallTest, ACallIdlingToItsTimeLimit) {
  const std::vector<Moment> expected = {
      {1092, "status 2 mins"}, {1092, kTwoLeft},  {2184, "status 1 mins"}, {2184, kOneLeft},
      {3276, "status 0 mins"}, {3276, kTimeUp},   {3276, "ended 0"},
  };
  const std::vector<Moment> moments = IdleToTheEnd(3, 1, 12, 0, 0);
  EXPECT_EQ(moments, expected) << Show(moments);
}

TEST_F(IdleCallTest, ACallIdlingToTheInactivityEnding) {
  const std::vector<Moment> expected = {
      {1092, "status 59 mins"}, {2184, "status 58 mins"}, {3276, "status 57 mins"},
      {3279, kIdleWarning},     {4368, "status 56 mins"}, {4372, kIdleEnd},
      {4372, "ended 0"},
  };
  const std::vector<Moment> moments = IdleToTheEnd(60, 1, 12, 0, 0);
  EXPECT_EQ(moments, expected) << Show(moments);
}

// The caller's long name pushes the clock of a full redraw (every minute)
// off the bar; the refresh writes it in its place again.
TEST_F(IdleCallTest, ACallIdlingToItsTimeLimitWithTheClockShown) {
  const std::vector<Moment> moments = IdleToTheEnd(3, 4, 12, 0, 0);
  // What a full redraw leaves where the refresh writes the clock.
  const std::string redrawn = "status " + ScreenRowText(23).substr(67, 12);
  EXPECT_EQ(redrawn.find("[Time:"), std::string::npos) << redrawn;
  const std::vector<Moment> expected = {
      {1092, kTwoLeft}, {1093, "status [Time:12:01]"}, {2184, redrawn},
      {2184, kOneLeft}, {2186, "status [Time:12:02]"}, {3276, redrawn},
      {3276, kTimeUp},  {3276, "ended 0"},
  };
  EXPECT_EQ(moments, expected) << Show(moments);
}

// From 23:58:30 midnight comes 1638 ticks in: the clock is written at once,
// and two ticks go uncounted, which moves every later minute and inactivity
// report two ticks on.
TEST_F(IdleCallTest, ACallIdlingAcrossMidnight) {
  const std::vector<Moment> moments = IdleToTheEnd(60, 4, 23, 58, 30);
  const std::string redrawn = "status " + ScreenRowText(23).substr(67, 12);
  const std::vector<Moment> expected = {
      {1093, "status [Time:23:59]"},
      {1638, "status [Time:00:00]"},
      {2186, redrawn},
      {2731, "status [Time:00:01]"},
      {3278, redrawn},
      {3281, kIdleWarning},
      {3824, "status [Time:00:02]"},
      {4370, redrawn},
      {4374, kIdleEnd},
      {4374, "ended 0"},
  };
  EXPECT_EQ(moments, expected) << Show(moments);
  EXPECT_EQ(fake.clock.day, 23) << "the call ran into the next day";
}

// The wall clock is set while the caller idles at the bar, forward or back,
// by minutes or an hour, half a minute into the call: the call still ends
// after four minutes without a key, as the time that passed counts them, and
// the caller is charged those four minutes, not the step.
TEST_F(IdleCallTest, AStepOfTheWallClockNeitherChargesNorKeepsAnIdleCaller) {
  struct Step {
    const char* what;
    int hour, minute, second;  // the wall clock set to this, from 12:00:30
  };
  const Step steps[] = {
      {"five minutes on", 12, 5, 30},
      {"half an hour on", 12, 30, 30},
      {"an hour on", 13, 0, 30},
      {"ten minutes back", 11, 50, 30},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    // Each step on a program just loaded.
    ResetFramework();
    ResetCustomiser();
    fake.line = FakeLine{};
    caller.set_baud_rate(2400);
    caller.set_time_left(60);
    caller.set_status_line_page(1);
    fake.clock.SetTime(12, 0, 0);
    WriteMenu(ActionMenu(2));
    Enter();
    const std::uint64_t started = fake.clock.total_waited_ms;
    fake.clock.After(30000, [&step, this] { fake.clock.SetTime(step.hour, step.minute, step.second); });
    const auto ending = EndingOf(&RunChoiceBar);
    ASSERT_TRUE(ending.has_value());
    EXPECT_EQ(ending->exit_code, 0);
    const std::uint64_t took_ms = fake.clock.total_waited_ms - started;
    // 4372 ticks, as without a step: a tick either way for the step.
    EXPECT_GE(took_ms, TickStartMs(4371));
    EXPECT_LE(took_ms, TickStartMs(4374));
    EXPECT_NE(Printable(fake.line.from_door).find(kIdleEnd.substr(7)), std::string::npos);
    EXPECT_EQ(door.exitinfo.time_left(), 56);
    EXPECT_EQ(door.exitinfo.minutes_used_today(), caller.minutes_used_today() + 4);
  }
}

}  // namespace
}  // namespace vorn::test
