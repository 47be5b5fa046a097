#include "door/startup.h"

#include <algorithm>
#include <cstring>

#include "console/console.h"
#include "door/default_hooks.h"
#include "door/fault_ending.h"
#include "door/host_config.h"
#include "door/sysop_keys.h"
#include "input/key_input.h"
#include "input/monitor.h"
#include "input/status_line.h"
#include "link/fossil.h"
#include "platform/ending.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/process.h"
#include "rafiles/activity_log.h"
#include "rafiles/language.h"
#include "rafiles/online.h"
#include "state/door_context.h"
#include "term/encoder.h"
#include "term/text_device.h"
#include "util/strings.h"

namespace vorn {

namespace {

// How long the sysop has to read a language warning that says to wait.
constexpr unsigned kLanguageWarningWaitMs = 1000;

StartupTexts texts;

// ANSI and AVATAR as the caller's record has them.
void TakeGraphicsModes() {
  ChangeDoor().ansi_enabled = (Door().exitinfo.user_attr1() & kUserAttr1Ansi) != 0;
  ChangeDoor().avatar_enabled = (Door().exitinfo.user_attr2() & kUserAttr2Avatar) != 0;
}

}  // namespace

const StartupTexts& TextsTakenAtStartup() { return texts; }
StartupTexts& StartupTextsForTests() { return texts; }
void ResetStartupTexts() { texts = StartupTexts{}; }

void SetLogFileName(const std::string& name) { ChangeDoor().host_config.set_log_file_name(name); }

// DORINFO1.DEF lies in the node's own directory on a multi-line host.
std::string DoorInfoPath() {
  return (Door().host_config.multi_line() ? Door().start_dir : Door().ra_dir) + "DorInfo1.Def";
}
std::string UserOnPath() { return Door().ra_dir + "UserOn.BBS"; }

void DoorModuleInit() {
  // The exit procedure is not a hook here: RunAsProgram runs it once at
  // every ending, and nothing installed before it exists to be chained.
  const std::string exe = ExpandPath(ProgramPath());
  const std::size_t cut = exe.find_last_of("\\/");
  ChangeDoor().program_dir = cut == std::string::npos ? std::string() : exe.substr(0, cut + 1);

  // The start directory is kept whole: cut to 80 characters it would name
  // another directory on a system with long paths.
  ChangeDoor().initial_dir = CurrentDirectory();
  ChangeDoor().start_dir = DirWithBackslash(Door().initial_dir);

  ClearKeyHooks();
  SetSysopKeysEnabled(true);
  SetIdleCounting(true);
  InstallDefaultSysopKeys();
  InstallLayerHooks();
  SetTimeFrozen(false);

  ChangeDoor().com_port = 0;
  ChangeDoor().node_number = 1;
}

bool FileInDirOrEnv(const std::string& file_name, const std::string& env_name) {
  if (DirectoryHasEntry("", file_name)) return true;
  const std::string dir = DirWithBackslash(EnvNoCase(env_name));
  if (dir.empty()) return false;
  return DirectoryHasEntry(dir, file_name);
}

bool LocateHost() {
  ChangeDoor().bbs_type = kBbsNone;
  if (!FileInDirOrEnv("Config.RA", "RA")) return false;
  ChangeDoor().bbs_type = kBbsRemoteAccess;
  ChangeDoor().ra_dir = DirWithBackslash(EnvNoCase("RA"));
  return true;
}

void DetectBbs() {
  if (LocateHost()) ReadHostConfig();
  if (Door().bbs_type == kBbsNone) {
    // Written before the door device is bound: the sysop alone sees it.
    if (Door().host_config_read) {
      OutWriteEndingLn(" \xFE Incompatible Remote Access version");
    } else {
      OutWriteEndingLn(" \xFE No BBS system detected, halting !");
    }
    Halt(0);
  }
}

void ReadExitInfo() {
  if (Door().bbs_type != kBbsRemoteAccess && !Door().exitinfo_written) return;
  DosFile file;
  if (file.Open(Door().exitinfo_path, FileAccess::Read, FileShare::DenyWrite) != 0) {
    OutWriteEndingLn("\xFE Error opening EXITINFO.BBS! (READ)");
    Halt(0);
  }
  // A short file fills only the start of the record; the rest keeps what it
  // held.
  std::size_t got = 0;
  CheckIo(file.Read(ChangeDoor().exitinfo.data(), kExitInfoSize, got));
  ChangeDoor().exitinfo_identity = file.Identity();
  CheckIo(file.Close());
  if (Door().exitinfo.time_left() == 0) SetTimeLeft(1);
  TakeGraphicsModes();
  ChangeDoor().exitinfo_loaded = true;
}

void RestoreExitInfo(const ExitInfoRecord& record) { ChangeDoor().exitinfo = record; }

void ReadDoorFile() {
  ReadDorInfo();
  FindUserOnEntry();
}

void ReadDorInfo() {
  {
    TextFile dorinfo;
    if (dorinfo.OpenRead(DoorInfoPath()) == 0) {
      std::string line;
      for (int i = 0; i < 4; ++i) {
        int error = 0;
        if (!dorinfo.ReadLine(line, &error)) {
          CheckIo(error);
          line.clear();
        }
        line = CutTo(line, 80);
      }
      // The fourth line names the port ("COM2"). A line too short to name
      // one leaves the port unnamed (0), which a remote call takes as COM1.
      if (line.size() >= 4) {
        ChangeDoor().com_port = static_cast<std::uint8_t>(static_cast<std::uint8_t>(line[3]) - '0');
      }
      ChangeDoor().door_file_read = true;
      (void)dorinfo.Close();
    }
  }
}

void FindUserOnEntry() {
  RecordFile useron(kUseronSize);
  if (useron.Open(UserOnPath(), FileAccess::Read, FileShare::DenyNone) != 0) return;
  UseronRecord record;
  const std::string& name = Door().exitinfo.user_name();
  // The table's whole records, read some at a time. A read error ends the
  // search; what was found so far stands.
  constexpr std::size_t kRecordsPerRead = 8;
  std::uint8_t records[kRecordsPerRead * kUseronSize];
  std::int64_t count = 0;
  if (useron.RecordCount(count) != 0) count = 0;
  for (std::int64_t index = 0; index < count;) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::int64_t>(kRecordsPerRead, count - index)) * kUseronSize;
    std::size_t got = 0;
    const int err = useron.file().Read(records, want, got);
    for (std::size_t at = 0; at + kUseronSize <= got; at += kUseronSize, ++index) {
      std::memcpy(record.data(), records + at, kUseronSize);
      if (record.name() == name) {
        ChangeDoor().node_number = record.line_number();
        ChangeDoor().useron_index = static_cast<std::int32_t>(index);
        ChangeDoor().useron_record = record;
        ChangeDoor().useron_found = true;
      }
    }
    if (err != 0 || got < want) break;
  }
  (void)useron.Close();
}

namespace {

// The entry found at start-up, as this door last saw it: the caller's name
// there on this node's line.
bool IsOurEntry(const UseronRecord& r) {
  return r.name() == Door().useron_record.name() && r.line_number() == Door().node_number;
}

// Where our entry is now, when the host has rewritten the table since it
// was found.
bool FindOurEntry(RecordFile& useron, std::int64_t& index) {
  UseronRecord record;
  if (useron.SeekRecord(0) != 0) return false;
  while (!useron.AtEnd()) {
    const std::int64_t at = useron.RecordPosition();
    if (useron.ReadRecord(record.data()) != 0) return false;
    if (IsOurEntry(record)) {
      index = at;
      return true;
    }
  }
  return false;
}

}  // namespace

void UpdateUserOnEntry() {
  // Without the caller's own entry there is no record to update: writing at
  // a guessed position would overwrite another node's entry.
  if (!Door().useron_found) return;
  RecordFile useron(kUseronSize);
  if (useron.Open(UserOnPath(), FileAccess::ReadWrite, FileShare::DenyNone) != 0) {
    return;
  }
  // The host and other nodes rewrite the table while the door runs: the
  // entry at the place found at start-up is written only while it is still
  // this caller's on this node, else it is looked for again, and when it is
  // gone nothing is written. Only that record is locked, from the check to
  // the write, and what the host keeps in it besides the three fields the
  // door owns is carried over as it is now.
  std::int64_t index = Door().useron_index;
  for (int look = 0; look < 2; ++look) {
    const std::int64_t offset = index * static_cast<std::int64_t>(kUseronSize);
    CheckIo(useron.file().LockRange(offset, kUseronSize));
    UseronRecord r;
    const bool ours = useron.SeekRecord(index) == 0 && !useron.AtEnd() &&
                      useron.ReadRecord(r.data()) == 0 && IsOurEntry(r);
    if (ours) {
      r.set_name(Door().exitinfo.user_name());
      r.set_handle(Door().exitinfo.user_handle());
      r.set_city(Door().exitinfo.user_location());
      CheckIo(useron.SeekRecord(index));
      CheckIo(useron.WriteRecord(r.data()));
      CheckIo(useron.file().UnlockRange(offset, kUseronSize));
      ChangeDoor().useron_index = static_cast<std::int32_t>(index);
      ChangeDoor().useron_record = r;
      break;
    }
    CheckIo(useron.file().UnlockRange(offset, kUseronSize));
    if (look > 0 || !FindOurEntry(useron, index)) break;
  }
  CheckIo(useron.Close());
}

void InitFossil() {
  const LineOpening opening = OpenFossil();
  if (!opening.charset_note.empty()) WriteLogLine(opening.charset_note);
  if (opening.opened) return;
  // The sysop learns from the log why the line did not open (its name in
  // VORN_COM<n>, the device's or the network's answer).
  WriteLogLine("Unable to open the caller's line: " + opening.error);
  OutWriteEndingLn("Unable to initialize fossil driver!!");
  OutWrite("\a\a\a");
  Halt(0);
}

void LoadLanguage() {
  const LanguageChoice choice = ChooseLanguage();
  if (kShowLanguageWarnings) {
    for (const LanguageWarning& warning : choice.warnings) {
      OutWriteLn(warning.text);
      if (warning.wait) Sys().clock->Delay(kLanguageWarningWaitMs);
      if (warning.log) WriteLogLine(warning.text);
    }
  }
  if (choice.usable) OpenLanguageText();
}

void DecideLocalMode() { ChangeDoor().local_mode = Door().exitinfo.baud_rate() == 0; }

int CallerPort() {
  if (Door().local_mode || Door().exitinfo.user_name().empty()) return -1;
  // DORINFO1.DEF names the port from 1 (COM1); when it names none (file
  // missing, or a line too short) the caller is taken to be on COM1, the
  // first line the host has.
  return Door().com_port >= 1 ? Door().com_port - 1 : 0;
}

void OpenCallerLine() {
  const int port = CallerPort();
  if (port < 0) return;
  SetComPort(static_cast<std::uint16_t>(port));
  InitFossil();
}

void ClearStartupRecords() {
  ChangeDoor().host_config_read = false;
  ChangeDoor().exitinfo_loaded = false;
  ChangeDoor().exitinfo_identity = FileIdentity{};
  ChangeDoor().door_file_read = false;
  ChangeDoor().exitinfo_path = ExpandPath(Door().start_dir + "EXITINFO.BBS");
  ChangeDoor().exitinfo = ExitInfoRecord{};
  ChangeDoor().host_config = HostConfig{};
  ChangeDoor().modem_config = ModemConfig{};
  SetLogFileName(CutTo(Door().program_dir + "VORN.LOG", 60));
  PresetHostConfigColours();
  ChangeDoor().ansi_enabled = true;
}

void DoorStartup() {
  // Ctrl-Break on the local keyboard is a key here, never a signal: there is
  // no check to switch off.
  ClearStartupRecords();
  DetectBbs();

  if (Door().door_started) return;
  ChangeDoor().door_started = true;

  SetCurrentAttribute(7);
  SetCallerAttribute(7);
  ConsoleClrScr();

  if (Door().bbs_type == kBbsRemoteAccess) {
    ReadExitInfo();
    ReadDoorFile();
  }
  // From here on a fault still hands the caller back; the month names of
  // the log line are taken again once the language is loaded.
  ArmFaultEnding();
  LoadLanguage();
  RetakeFaultEndingMonths();
  texts.chat_start_text = GetLanguageText(69);
  texts.chat_end_text = GetLanguageText(71);
  texts.shell_text_1 = "\r\n" + GetLanguageText(72) + "\r\n";
  texts.shell_text_2 = "\r\n" + GetLanguageText(73) + "\r\n";

  DecideLocalMode();
  OpenCallerLine();

  BindDoorDevice();
  MonitorCall();
  ShowStatusPage(Redrawn(Door().exitinfo.status_line_page()));
  SetMinuteHook(&DefaultMinuteHook);
  SetIdleHook(&DefaultIdleHook);
  WriteActivity(CutTo("Using a door created with VORN v3.00", 70));
  TakeGraphicsModes();
  ClearScreen();
  // The door is up: its first screen goes to the caller now, not at the
  // line's next look.
  RefreshLine();
}

}  // namespace vorn
