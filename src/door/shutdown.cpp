#include "door/shutdown.h"

#include "platform/unbuilt.h"

namespace vorn {

int ExitProcedure(const DoorEnding&) { VORN_UNBUILT(); }
void WriteExitInfo() { VORN_UNBUILT(); }
int RunAsProgram(void (*)()) { VORN_UNBUILT(); }

}  // namespace vorn
