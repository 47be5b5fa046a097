// Door start-up: the framework's module initialisation and DoorStartup.
#pragma once

#include <string>

#include "state/exitinfo_record.h"

namespace vorn {

// Runs when the program loads, before the program's own code: program and
// start directories, the key hook table with the default sysop keys, the
// hooks that join the layers.
void DoorModuleInit();
void DoorStartup();

// The texts start-up takes from the language once it is loaded, for the
// sysop's chat and DOS shell.
struct StartupTexts {
  std::string chat_start_text, chat_end_text;
  std::string shell_text_1, shell_text_2;
};
const StartupTexts& TextsTakenAtStartup();
// The texts to set up in tests.
StartupTexts& StartupTextsForTests();
void ResetStartupTexts();

// The activity log's file name, before CONFIG.RA is read (the door's own
// log in the program directory) and in tests.
void SetLogFileName(const std::string& name);
bool FileInDirOrEnv(const std::string& file_name, const std::string& env_name);
void DetectBbs();
void ReadExitInfo();
// Puts the door's copy of the caller's record back as it was before a
// re-read of the file (the customiser takes only its selection from it).
void RestoreExitInfo(const ExitInfoRecord& record);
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
