#include "input/delay.h"

#include "input/key_input.h"
#include "input/monitor.h"
#include "link/fossil.h"
#include "platform/platform.h"
#include "state/door_context.h"

namespace vorn {

void ReleaseTimeSlice(bool wake_for_keys, std::uint32_t from_tick, std::uint32_t ticks) {
  const Platform& sys = Sys();
  // The wait lasts until the earliest moment at which something can change
  // while nobody types. A key, a byte from the caller, a hang-up, room for
  // output the line holds or a signal ends it at once. What is due already
  // (a state the next poll acts on) makes it end at once, since no
  // descriptor would wake it for that. Source by source:
  //
  // The sysop's screen: what changed is drawn now; a frame the frame limit
  // holds back is due when the limit lets it out.
  if (sys.display != nullptr) sys.display->Refresh(false);
  // The caller's line: what the door queued goes out now, as far as the
  // line takes it, and the rest when there is room.
  RefreshLine();
  WakeTime wake(sys.clock->Ticks());
  if (sys.display != nullptr) wake.Within(sys.display->NextFrameInUs());
  // The waiting code's own deadline: the tick a delay ends on.
  if (ticks != WakeTime::kNoTick) wake.AfterTicks(from_tick, ticks);
  // The call monitor: its next step with something to do (the next minute
  // of the caller's time, the next inactivity report, the clock of status
  // page 4, midnight); due at once when a step is due already.
  if (Door().door_started) MonitorWakeTime(wake);
  WaitSet fds;
  // The keyboard, unless the waiting code does not read keys or the poll
  // would not take one (its queue full: waiting on it would end the wait
  // over and over while a paste waits): keys it has taken in are due at
  // once; its descriptor wakes for more; half a key sequence is due when
  // the wait that tells a lone ESC from it is over.
  if (wake_for_keys && sys.keyboard != nullptr && PollTakesLocalKeys()) {
    if (sys.keyboard->KeyWaiting()) wake.Within(0);
    fds.key_fd = sys.keyboard->WaitFd();
    wake.Within(sys.keyboard->NextLookInUs());
  }
  // The caller's line: bytes it has taken in are due at once while the poll
  // takes them (otherwise only a hang-up wakes the wait: what the caller
  // sent beyond a full queue stays in the line until the program takes
  // keys); a line found gone or hung up by the door is due at once, for the
  // monitor's carrier step; room for output it holds, and its own next look.
  WatchCallerLine(PollTakesCallerBytes(), fds, wake);
  sys.clock->WaitForInput(fds, wake);
  // Whatever woke the wait (a key, a byte, a hang-up, room to send) is taken
  // in at once, so the next poll sees it; the devices' views are otherwise
  // refreshed only once a tick of their own coarse clocks.
  if (sys.keyboard != nullptr) sys.keyboard->Pump();
  RefreshLine();
}

void DoorDelay(std::uint16_t ms) {
  if (!Door().door_started) {
    Sys().clock->Delay(ms);
    return;
  }
  const std::uint16_t ticks = static_cast<std::uint16_t>((ms + 27u) / 55u);
  // Count the ticks that have passed rather than compare with a target, so
  // that a delay running over midnight (the tick count restarting at 0) still
  // ends after about the requested time.
  const std::uint32_t start = Sys().clock->Ticks();
  for (;;) {
    if (TicksAhead(start, Sys().clock->Ticks()) >= ticks) return;
    PollInput();
    // Each empty poll gives the time slice up until the delay's last tick at
    // the latest.
    ReleaseTimeSlice(true, start, ticks);
  }
}

}  // namespace vorn
