// Door start-up: the framework's module initialisation and DoorStartup.
#pragma once

#include <string>

namespace vorn {

// Runs when the program loads, before the program's own code: program and
// start directories, the key hook table with the default sysop keys.
void DoorModuleInit();
void DoorStartup();
bool FileInDirOrEnv(const std::string& file_name, const std::string& env_name);
void DetectBbs();
void ReadExitInfo();
void ReadDoorFile();
void UpdateUserOnEntry();

}  // namespace vorn
