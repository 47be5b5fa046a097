/*
 * InstallDefaultSysopKeys takes no arguments and consists of VORN_UNBUILT alone.
 */
#include "input/sysop_keys.h"

#include "platform/unbuilt.h"

namespace vorn {

void InstallDefaultSysopKeys() { VORN_UNBUILT(); }

}  // namespace vorn
