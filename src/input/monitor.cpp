#include "input/monitor.h"

#include "console/console.h"
#include "input/status_line.h"
#include "link/fossil.h"
#include "platform/ending.h"
#include "platform/platform.h"
#include "platform/signals.h"
#include "rafiles/activity_log.h"
#include "rafiles/host_time.h"
#include "state/door_context.h"
#include "util/strings.h"

namespace vorn {

namespace {

MonitorState state;

struct MonitorHooks {
  MinuteHookProc minute_hook = nullptr;
  IdleHookProc idle_hook = nullptr;
  bool time_frozen = false;
};
MonitorHooks hooks;

// How far the wall clock's ticks may differ from the time that passed, as
// the clock that is never set measures it, before the wall clock counts as
// set meanwhile: about a second (the two are read a moment apart).
constexpr std::uint32_t kClockSetTicks = 18;

// The call's time and its inactivity are counted in the wall clock's ticks
// as long as the wall clock runs with the time that passes. Where it was set
// between two steps (forward or back, by hand or by a time service), the
// ticks that really passed, by the clock that is never set, count instead:
// a step of the wall clock neither ends the call early nor charges the
// caller for time he did not have, nor makes the inactivity count jump past
// the minute that ends the call. The first step and the step after
// midnight, where the count restarts, add nothing.
void AccountTicks() {
  const std::int32_t now = static_cast<std::int32_t>(Sys().clock->Ticks());
  const std::uint64_t elapsed = Sys().clock->ElapsedMs();
  if (state.last_tick > 0) {
    const std::uint64_t passed = TickOfMs(elapsed - state.last_elapsed_ms);
    const std::uint32_t wall = TicksAhead(static_cast<std::uint32_t>(state.last_tick), static_cast<std::uint32_t>(now));
    const std::uint64_t apart = wall > passed ? wall - passed : passed - wall;
    const std::uint64_t d64 = apart <= kClockSetTicks ? (now > state.last_tick ? wall : 0) : passed;
    const std::uint16_t d = static_cast<std::uint16_t>(d64 > 0xFFFF ? 0xFFFF : d64);
    if (state.idle_counting) state.idle_ticks = static_cast<std::uint16_t>(state.idle_ticks + d);
    if (!hooks.time_frozen) state.time_ticks = static_cast<std::uint16_t>(state.time_ticks + d);
  }
  state.last_tick = now;
  state.last_elapsed_ms = elapsed;
}

// Each monitoring step's rule for when it acts, as ticks until it is due (0:
// due now), so that the step and the idle wait's deadline read it alike.

// The next minute of the caller's time: all its ticks counted.
std::uint32_t MinuteDueIn() {
  return state.time_ticks >= kTicksPerMinute ? 0 : kTicksPerMinute - state.time_ticks;
}

// The next report of inactivity: more than a minute idle since the last one.
std::uint32_t InactivityDueIn() {
  const std::uint16_t idle = static_cast<std::uint16_t>(state.idle_ticks - state.idle_mark);
  return idle > kTicksPerMinute ? 0 : kTicksPerMinute + 1u - idle;
}

// The clock on status page 4 at tick `now`: more than a minute since it was
// written, or written after `now` (midnight has passed).
std::uint32_t StatusClockDueIn(std::uint32_t now) {
  const std::uint32_t due = state.clock_mark + kTicksPerMinute + 1u;
  return now < state.clock_mark || now >= due ? 0 : due - now;
}

// `n` minutes more used today and fewer left (a negative `n` gives them
// back), both counts wrapping as the record's fields do.
void UseMinutes(int n) {
  const std::int16_t used = static_cast<std::int16_t>(Door().exitinfo.minutes_used_today() + n);
  const std::uint16_t left = static_cast<std::uint16_t>(Door().exitinfo.time_left() - n);
  ChangeDoor().exitinfo.set_minutes_used_today(used);
  ChangeDoor().exitinfo.set_time_left(left);
}

void EndForLostCarrier() {
  WriteLogLine("Carrier lost.");
  Halt(0);
}

// Writes into the status bar in `attr` without moving the cursor.
void WriteStatusCell(int column, int row, const std::string& text, std::uint8_t attr) {
  const std::uint8_t kept = ConsoleTextAttr();
  ConsoleSetTextAttr(attr);
  WriteToScreen(column - 1, row - 1, text);
  ConsoleSetTextAttr(kept);
}

void RefreshStatus() {
  const std::uint8_t page = Door().exitinfo.status_line_page();
  if (page == kStatusPageCaller) {
    const std::uint16_t left = Door().exitinfo.time_left();
    const std::uint8_t wants = Door().exitinfo.U8(1317);  // wants_chat as stored
    if (left != state.shown_minutes || wants != state.shown_wants_chat) {
      WriteStatusCell(23, 25, PadRightSpaces(NumberToText(left) + " mins ", 10), StatusAttribute());
      if (wants != 0) WriteStatusCell(57, 25, "[WANTS CHAT]", WantsChatAttribute());
      state.shown_minutes = left;
      state.shown_wants_chat = wants;
    }
  } else if (page == kStatusPageClock) {
    const std::uint32_t now = Sys().clock->Ticks();
    if (StatusClockDueIn(now) == 0) {
      state.clock_mark = now;
      WriteStatusCell(68, 24, "[Time:" + TimeOfDay() + "]", StatusAttribute());
    }
  }
}

}  // namespace

const MonitorState& Monitor() { return state; }
MonitorState& MonitorForTests() { return state; }
void ResetMonitor() { state = MonitorState{}; }

void SetMinuteHook(MinuteHookProc hook) { hooks.minute_hook = hook; }
void SetIdleHook(IdleHookProc hook) { hooks.idle_hook = hook; }
MinuteHookProc MinuteHook() { return hooks.minute_hook; }
IdleHookProc IdleHook() { return hooks.idle_hook; }
void SetTimeFrozen(bool frozen) { hooks.time_frozen = frozen; }
bool TimeFrozen() { return hooks.time_frozen; }
void ResetMonitorHooks() { hooks = MonitorHooks{}; }

void SetTimeLeft(std::uint16_t minutes) { ChangeDoor().exitinfo.set_time_left(minutes); }

void RestartIdleCount() {
  state.idle_ticks = 0;
  state.idle_mark = 0;
}

void SetIdleCounting(bool on) { state.idle_counting = on; }

void EndCurrentMinute() { state.time_ticks = kTicksPerMinute; }

void ResumeMonitor() {
  // Accounted here rather than at the next poll, where the whole wait would
  // count as idle time and, once the time is no longer frozen, as minutes
  // used.
  AccountTicks();
  RestartIdleCount();
}

void MonitorCall() {
  AccountTicks();

  if (TerminateSignalled()) Halt(0);
  // A hang-up signal on the line is a lost carrier, local or not.
  if (HangupSignalled()) EndForLostCarrier();
  if (!Door().local_mode && !CarrierPresent()) EndForLostCarrier();

  while (MinuteDueIn() == 0) {
    state.time_ticks = static_cast<std::uint16_t>(state.time_ticks - kTicksPerMinute);
    UseMinutes(1);
    const ExitInfoRecord& r = Door().exitinfo;
    if (hooks.minute_hook != nullptr) hooks.minute_hook(r.time_left());
    ShowStatusPage(Redrawn(r.status_line_page()));
    // Above 60000 the count went below zero.
    if (r.time_left() == 0 || r.time_left() > 60000) Halt(0);
  }

  RefreshStatus();
}

void CheckInactivity() {
  if (InactivityDueIn() != 0) return;
  state.idle_mark = state.idle_ticks;
  if (hooks.idle_hook != nullptr && hooks.idle_hook(state.idle_ticks / kTicksPerMinute)) {
    WriteLogLine("Keyboard inactivity timeout. User disconnected.");
    SetDtr(false);
    Halt(0);
  }
}

void MonitorWakeTime(WakeTime& wake) {
  const std::uint32_t last = static_cast<std::uint32_t>(state.last_tick) % kTicksPerDay;
  // Midnight: the step that sees the count restart, and the one after it,
  // count nothing. The steps come on the day's last tick and on the first
  // two of the next, as with a poll on every tick, so that the same ticks
  // go uncounted.
  wake.AfterTicks(last, last == 0 ? 1 : last < kTicksPerDay - 1 ? kTicksPerDay - 1 - last : 1);
  // The next minute of the caller's time (due at once when ticks were
  // accounted without a monitoring step, after a child program).
  if (!hooks.time_frozen) wake.AfterTicks(last, MinuteDueIn());
  // The next report of inactivity. One that is due already waits for the
  // next poll that checks for it (a wait inside a key sequence runs only the
  // monitor).
  if (state.idle_counting) {
    const std::uint32_t idle_in = InactivityDueIn();
    if (idle_in != 0) wake.AfterTicks(last, idle_in);
  }
  // The clock on status page 4. A refresh that is due (the page has just
  // been selected) comes at the next tick, as the poll after a wait of one
  // tick made it.
  if (Door().exitinfo.status_line_page() == kStatusPageClock) {
    const std::uint32_t clock_in = StatusClockDueIn(last);
    wake.AfterTicks(last, clock_in == 0 ? 1 : clock_in);
  }
}

void AdjustTimeLeft(std::int16_t n) {
  while (n != 0) {
    if (n < 0) {
      UseMinutes(1);
      ++n;
    } else {
      UseMinutes(-1);
      --n;
    }
    MonitorCall();
  }
}

}  // namespace vorn
