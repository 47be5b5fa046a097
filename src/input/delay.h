// The door's waits: the idle wait, which gives the processor back until
// something is due, and the delay, which keeps polling key input and the
// call monitor while it waits.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace vorn {

// Brings the sysop's screen up to date and waits for input on the keyboard
// and the link until the next moment at which something is due: the call
// monitor's next action, the caller's own (`ticks` ticks on from
// `from_tick`, a tick seen a moment ago), a held-back
// frame of the sysop's screen, what a device is due for. Without
// wake_for_keys the keyboard is left out of the wait: a wait that does not
// read keys would otherwise end at once, over and over, while a key of the
// sysop's is pending.
void ReleaseTimeSlice(bool wake_for_keys = true, std::uint32_t from_tick = 0,
                      std::uint32_t ticks = WakeTime::kNoTick);
// Waits about ms milliseconds; after start-up it keeps polling input.
void DoorDelay(std::uint16_t ms);

}  // namespace vorn
