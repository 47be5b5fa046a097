// The split-screen chat: the sysop types in the upper window, the caller in
// the lower one.
#pragma once

namespace vorn {

int SplitScreenChat();

}  // namespace vorn
