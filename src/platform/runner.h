// The Linux program runner: fork and exec, never through a shell, the child
// on the sysop's terminal, the door waiting for it.
#pragma once

#include <memory>

#include "platform/platform.h"

namespace vorn {

// The runner suspends `display` (may be null) around the child.
std::unique_ptr<ProgramRunner> MakeLinuxRunner(Display* display);

}  // namespace vorn
