// The Linux clock: BIOS ticks and the date from the local time, plain delays
// and the idle wait on the key and link descriptors.
#pragma once

#include <memory>

#include "platform/platform.h"

namespace vorn {

std::unique_ptr<Clock> MakeLinuxClock();

}  // namespace vorn
