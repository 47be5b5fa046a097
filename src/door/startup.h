// Door start-up: the framework's module initialisation and DoorStartup.
#pragma once

#include <string>

namespace vorn {

// Runs when the program loads, before the program's own code: program and
// start directories, the key hook table with the default sysop keys, the
// hooks that join the layers.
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
// A call at 0 bps is a local one: the sysop at the keyboard is the caller.
void DecideLocalMode();
// The port OpenCallerLine opens (0 = COM1), or -1 when it opens none: a
// local call, or EXITINFO.BBS names no caller.
int CallerPort();
// Opens the line of the port SetComPort named. When it cannot be opened: the
// reason in the log, the line "Unable to initialize fossil driver!!", three
// bells, exit code 0.
void InitFossil();
// Loads the caller's language, showing (and where they say so logging) the
// warnings of each fall-back.
void LoadLanguage();

// The reading steps of start-up on their own, for a check of a node's
// configuration that must change nothing: DoorStartup is ClearStartupRecords,
// then DetectBbs (LocateHost, then ReadHostConfig), ...; ReadDoorFile is
// ReadDorInfo, then FindUserOnEntry.
//
// Zero-fills the record images and puts the presets in (the EXITINFO.BBS
// path in the start directory, the log name in the program directory, the
// colours of CONFIG.RA).
void ClearStartupRecords();
// Looks for CONFIG.RA in the current directory, then in the directory RA
// names; when found, the host is Remote Access and ra_dir is RA's directory.
bool LocateHost();
void ReadDorInfo();
void FindUserOnEntry();
// Where start-up reads DORINFO1.DEF and USERON.BBS.
std::string DoorInfoPath();
std::string UserOnPath();

}  // namespace vorn
