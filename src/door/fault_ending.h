// The door's ending after a fault signal (a bad memory access, a stack
// overflow, a division by zero): what the exit procedure owes the host, done
// from the signal handler with async-signal-safe calls only.
#pragma once

namespace vorn {

// Takes down, while the door runs normally, all that ending needs (the
// native paths of EXITINFO.BBS, the log and the activity file, the log line's
// parts) and installs it as the fault hook. Called again whenever those may
// have changed during start-up.
void ArmFaultEnding();
// Takes down the month names of the log line again, once the caller's
// language is loaded (nothing else of it changes with the language).
void RetakeFaultEndingMonths();
void DisarmFaultEnding();

}  // namespace vorn
