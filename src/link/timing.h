// The local screen's location and the multitasker.
#pragma once

#include <cstdint>

namespace vorn {

struct TimingState {
  std::uint16_t video_segment = 0xB800;
  bool multitasker_present = false;
  bool direct_video = false;
  bool snow_check = false;
};
TimingState& Timing();
void ResetTiming();

void DetectVideo();
// The screen buffer video_segment names.
std::uint8_t* VideoMemory();

}  // namespace vorn
