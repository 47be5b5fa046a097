// The caller's keys as they come off the line, translated to the PC's keys.
#pragma once

#include <string>

namespace vorn {

// Takes the caller's next byte, and what belongs with it, from the line into
// `caller_queue`: a terminal's 00h and scan code as they are (a 00h that
// nothing follows is dropped), ESC [ with a cursor letter and the editing
// control keys as 00h and the PC key's scan code, everything else as it
// came. The wait for the third byte of ESC [ keeps the call monitor and the
// sysop's keys running.
void TakeCallerByte(std::string& caller_queue);

}  // namespace vorn
