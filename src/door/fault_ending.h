// The door's ending after a fault signal (a bad memory access, a stack
// overflow, a division by zero): what the exit procedure owes the host, done
// from the signal handler with async-signal-safe calls only.
#pragma once

#include <cstdint>

namespace vorn {

// Takes down, while the door runs normally, all that ending needs (the
// native paths of EXITINFO.BBS, the log and the activity file, the log line's
// parts) and installs it as the fault hook. Called again whenever those may
// have changed during start-up.
void ArmFaultEnding();
void DisarmFaultEnding();

// The ending itself (the fault hook): the log line, the framework's copy of
// the caller's record written back, the activity file removed.
void EndAfterFault(int error_number, std::uint16_t segment, std::uint16_t offset);

}  // namespace vorn
