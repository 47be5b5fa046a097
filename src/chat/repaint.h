// The caller's screen drawn again from the local one (rows 1 to 23), after a
// chat that drew its own.
#pragma once

namespace vorn {

void RepaintCallerScreen();

}  // namespace vorn
