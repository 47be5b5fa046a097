#include "link/timing.h"

#include "door/door_context.h"
#include "input/key_input.h"
#include "link/fossil.h"
#include "platform/console.h"
#include "platform/platform.h"

namespace vorn {

namespace {
TimingState state;
constexpr std::uint32_t kTicksPerDay = 1092u * 60u * 24u;
constexpr unsigned kTickMs = 55;
}  // namespace

TimingState& Timing() { return state; }
void ResetTiming() { state = TimingState{}; }

void DetectVideo() {
  // There is no BIOS video mode or multitasker here: the screen is the colour
  // text buffer, and the idle wait gives the processor back by itself.
  state.direct_video = false;
  state.video_segment = 0xB800;
  state.multitasker_present = false;
}

std::uint8_t* VideoMemory() { return Console().screen.bytes.data(); }

void ReleaseTimeSlice(bool wake_for_keys) {
  Platform& sys = Sys();
  if (sys.display != nullptr) sys.display->Refresh(false);
  WaitSet fds;
  if (wake_for_keys && sys.keyboard != nullptr) fds.key_fd = sys.keyboard->WaitFd();
  Link* link = CurrentLink();
  if (link != nullptr) {
    // Output still queued wakes the wait as soon as the line takes it.
    fds.link_fd = link->WaitFd();
    fds.link_write_fd = link->WriteWaitFd();
  }
  sys.clock->WaitForInput(kTickMs, fds);
  // Whatever woke the wait (a byte, a hang-up, room to send) is taken in at
  // once, so the next poll sees it; the line's status alone is looked at only
  // once a tick of its own coarse clock.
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
    const std::uint32_t now = Sys().clock->Ticks();
    const std::uint32_t elapsed = now >= start ? now - start : now + kTicksPerDay - start;
    if (elapsed >= ticks) return;
    PollInput();
    ReleaseTimeSlice();
  }
}

}  // namespace vorn
