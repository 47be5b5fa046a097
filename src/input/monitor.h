// Supervision of the caller's time, inactivity and carrier.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace vorn {

struct MonitorState {
  std::int32_t last_tick = 0;
  std::uint64_t last_elapsed_ms = 0;  // the never-set clock at the last step
  std::uint16_t time_ticks = 0;
  std::uint16_t idle_ticks = 0;
  std::uint16_t idle_mark = 0;
  std::uint16_t shown_minutes = 0;
  std::uint8_t shown_wants_chat = 0;
  std::uint32_t clock_mark = 0;
  bool idle_counting = true;
};
const MonitorState& Monitor();
// The record to set up and look into in tests.
MonitorState& MonitorForTests();
void ResetMonitor();

// What the layers above tell the caller through the monitor: the minute
// hook once a minute of his time has gone (with the minutes left), the idle
// hook once a minute of inactivity has passed (with the idle minutes; true
// ends the call). Kept apart from MonitorState, the counting, so that the
// counts can start afresh under the same hooks.
using MinuteHookProc = void (*)(std::uint16_t minutes_left);
using IdleHookProc = bool (*)(std::uint16_t idle_minutes);
void SetMinuteHook(MinuteHookProc hook);
void SetIdleHook(IdleHookProc hook);
MinuteHookProc MinuteHook();
IdleHookProc IdleHook();
// While frozen, the ticks that pass are not taken off the caller's time (a
// child program, a chat).
void SetTimeFrozen(bool frozen);
bool TimeFrozen();
// No hooks, the time running: as at program load.
void ResetMonitorHooks();

// The caller's time left, as the call's other parts set it (the record read
// back, the security level's limit).
void SetTimeLeft(std::uint16_t minutes);

void MonitorCall();
void CheckInactivity();
void AdjustTimeLeft(std::int16_t n);
// Both idle counters to 0.
void RestartIdleCount();
// Whether the ticks between keys count as idle time (on at program load).
void SetIdleCounting(bool on);
// The minute being counted ends now: the next monitoring step takes it off
// the caller's time as if it had passed, and the ticks already counted
// towards it are dropped.
void EndCurrentMinute();
// After a wait the monitor did not see (a child program, a prompt that reads
// the keyboard directly): the ticks until now are accounted at once, to the
// caller's time unless it is frozen, and the idle count starts afresh.
void ResumeMonitor();
// Brings `wake` forward to the next tick at which a monitoring step has
// something to do while nobody types: the next minute of the caller's time,
// the next inactivity report, the clock of status page 4, midnight.
void MonitorWakeTime(WakeTime& wake);

}  // namespace vorn
