// valdorin --check: the reading steps of start-up, looked at on the node as
// the host left it, touching nothing.
#pragma once

namespace vorn {

// valdorin --check: the reading steps of start-up on the node as the host
// left it. 0 when the door would start a call, 1 when it would end with a
// configuration error, 2 when there are warnings only.
int RunConfigCheck();

}  // namespace vorn
