// The framework's one process-wide state record.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/files.h"
#include "state/exitinfo_record.h"
#include "state/host_records.h"
#include "state/useron_record.h"

namespace vorn {

using HookProc = void (*)();
using MinuteHookProc = void (*)(std::uint16_t minutes_left);
using IdleHookProc = bool (*)(std::uint16_t idle_minutes);
using SysopKeyRunnerProc = void (*)(HookProc hook);
using TextCommandHookProc = void (*)(const std::string& command);

inline constexpr int kKeyHookCount = 151;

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
  std::string chat_start_text, chat_end_text;
  std::string shell_text_1, shell_text_2;
  std::array<HookProc, kKeyHookCount> key_hook_table{};
  bool sysop_keys_enabled = true;
  MinuteHookProc minute_hook = nullptr;
  IdleHookProc idle_hook = nullptr;
  // How key input runs a sysop key's hook: the door has the output device
  // run it without the stop keys of the output it interrupts. Empty: the
  // hook is called as it is.
  SysopKeyRunnerProc sysop_key_runner = nullptr;
  // Runs the DOS command of a Ctrl-X in text. Empty: the command is dropped.
  TextCommandHookProc text_command_hook = nullptr;
  bool time_frozen = false;
  // The chat module's flag: a chat is running.
  bool chat_active = false;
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

// The activity log's file name, the CONFIG.RA field inside host_config.
inline std::string LogFileName() { return Door().host_config.log_file_name(); }
inline void SetLogFileName(const std::string& name) { ChangeDoor().host_config.set_log_file_name(name); }

}  // namespace vorn
