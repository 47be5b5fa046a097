#include "input/delay.h"

#include "input/key_input.h"
#include "input/monitor.h"
#include "link/fossil.h"
#include "platform/platform.h"
#include "state/door_context.h"

namespace vorn {

void ReleaseTimeSlice(bool wake_for_keys, std::uint32_t from_tick, std::uint32_t ticks) {
  Platform& sys = Sys();
  if (sys.display != nullptr) sys.display->Refresh(false);
  // The wait lasts until the earliest moment at which something can change
  // while nobody types: the caller's own deadline (a delay's last tick), the
  // call monitor's next action, a frame of the sysop's screen held back by
  // its frame limit, and what the devices themselves are due for (the end of
  // a lone ESC's wait, a serial line's carrier, output the caller has not
  // taken). A key, a byte from the caller, a hang-up or a signal ends it at
  // once.
  WakeTime wake(sys.clock->Ticks());
  if (ticks != WakeTime::kNoTick) wake.AfterTicks(from_tick, ticks);
  if (door.door_started) MonitorWakeTime(wake);
  if (sys.display != nullptr) wake.Within(sys.display->NextFrameInUs());
  WaitSet fds;
  // A source whose queue is full is not read by the next poll: waiting on it
  // would end the wait at once, over and over, while a paste longer than the
  // queue waits to be taken.
  if (wake_for_keys && sys.keyboard != nullptr && PollTakesLocalKeys()) {
    if (sys.keyboard->KeyWaiting()) wake.Within(0);
    fds.key_fd = sys.keyboard->WaitFd();
    wake.Within(sys.keyboard->NextLookInUs());
  }
  Link* link = CurrentLink();
  if (link != nullptr) {
    if (PollTakesCallerBytes()) {
      // Bytes already taken in (by the line, or held by its character set)
      // are read by the next poll: no wait.
      if (CharWaiting()) wake.Within(0);
      fds.link_fd = link->WaitFd();
    } else {
      // Only a hang-up: what the caller sent beyond the queue stays in the
      // line until the program takes keys.
      fds.link_hangup_fd = link->WaitFd();
    }
    // Output still queued wakes the wait as soon as the line takes it.
    fds.link_write_fd = link->WriteWaitFd();
    wake.Within(link->NextLookInUs());
  }
  sys.clock->WaitForInput(fds, wake);
  // Whatever woke the wait (a key, a byte, a hang-up, room to send) is taken
  // in at once, so the next poll sees it; the devices' views are otherwise
  // refreshed only once a tick of their own coarse clocks.
  if (sys.keyboard != nullptr) sys.keyboard->Pump();
  if (link != nullptr) link->Pump();
}

void DoorDelay(std::uint16_t ms) {
  if (!door.door_started) {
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
