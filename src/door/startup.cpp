#include "door/startup.h"

#include "platform/unbuilt.h"

namespace vorn {

void DoorModuleInit() { VORN_UNBUILT(); }
void DoorStartup() { VORN_UNBUILT(); }
bool FileInDirOrEnv(const std::string&, const std::string&) { VORN_UNBUILT(); }
void DetectBbs() { VORN_UNBUILT(); }
void ReadExitInfo() { VORN_UNBUILT(); }
void ReadDoorFile() { VORN_UNBUILT(); }
void UpdateUserOnEntry() { VORN_UNBUILT(); }

}  // namespace vorn
