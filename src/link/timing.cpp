#include "link/timing.h"

#include "platform/console.h"

namespace vorn {

namespace {
TimingState state;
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

}  // namespace vorn
