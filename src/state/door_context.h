// The framework's one process-wide state record.
#pragma once

#include <cstdint>
#include <string>

#include "platform/files.h"
#include "state/exitinfo_record.h"
#include "state/host_records.h"
#include "state/useron_record.h"

namespace vorn {

using TextCommandHookProc = void (*)(const std::string& command);

// bbs_type values.
inline constexpr std::uint8_t kBbsRemoteAccess = 0;
inline constexpr std::uint8_t kBbsNone = 2;

struct DoorContext {
  bool door_started = false;
  ExitInfoRecord exitinfo;
  std::string exitinfo_path;
  // The file the record was last read from: it goes back into that file
  // only, never into another one put at the name meanwhile.
  FileIdentity exitinfo_identity;
  bool exitinfo_loaded = false;
  bool exitinfo_written = false;
  bool local_mode = false;
  bool ansi_enabled = false;
  bool avatar_enabled = false;
  std::uint8_t com_port = 0;  // 1 = COM1, from DORINFO1.DEF
  bool door_file_read = false;
  std::uint8_t node_number = 1;
  UseronRecord useron_record;
  std::int32_t useron_index = 0;
  // True when the USERON.BBS lookup found this caller's entry; only then is
  // the entry rewritten (writing at a guessed record would overwrite another
  // node's entry).
  bool useron_found = false;
  std::uint8_t bbs_type = 0;
  bool host_config_read = false;
  HostConfig host_config;
  ModemConfig modem_config;
  bool modem_config_read = false;
  // log_file_name lives inside host_config (offset 1410).
  std::string program_dir;
  std::string start_dir;
  std::string initial_dir;
  std::string ra_dir;
  // Runs the DOS command of a Ctrl-X in text. Empty: the command is dropped.
  TextCommandHookProc text_command_hook = nullptr;
};

namespace door_detail {
// The record itself, defined in door_context.cpp. Read it through Door() and
// change it through ChangeDoor(), never by this name.
extern DoorContext record;
}  // namespace door_detail

// The door state to read: every module does.
inline const DoorContext& Door() { return door_detail::record; }
// The door state to change: only the modules that own a field write it.
inline DoorContext& ChangeDoor() { return door_detail::record; }

// Puts the door state back to its values at program load.
void ResetDoorContext();

}  // namespace vorn
