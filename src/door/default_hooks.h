// The hooks the door installs into the layers below it: what the call
// monitor says when time runs short or the caller is idle.
#pragma once

#include <cstdint>

namespace vorn {

// Warns the caller in his last three minutes and says goodbye at the end.
void DefaultMinuteHook(std::uint16_t minutes_left);
// Warns after three idle minutes; after four says goodbye and answers true
// (the monitor then ends the call).
bool DefaultIdleHook(std::uint16_t idle_minutes);

}  // namespace vorn
