// The exit procedure, run once at every ending, and the write-back of the
// door information record.
#pragma once

#include "platform/ending.h"

namespace vorn {

// Runs the exit procedure for the ending; returns the program's exit code.
// A halt inside the exit procedure ends it there with that halt's code.
int ExitProcedure(const DoorEnding& ending);
void WriteExitInfo();

// Runs `body` as the program runs: every ending it produces goes through the
// exit procedure once; answers the exit code. Used by main() and by tests.
int RunAsProgram(void (*body)());

}  // namespace vorn
