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
// Opens the caller's line unless the call is local or has no caller: at
// start-up and again after every child program, on the same port both times.
void OpenCallerLine();

}  // namespace vorn
