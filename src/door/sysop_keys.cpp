#include "door/sysop_keys.h"

#include <array>

#include "console/console.h"
#include "console/scan_codes.h"
#include "door/external.h"
#include "door/host_config.h"
#include "door/screen_save.h"
#include "door/startup.h"
#include "input/key_input.h"
#include "input/monitor.h"
#include "input/status_line.h"
#include "link/fossil.h"
#include "platform/ending.h"
#include "platform/platform.h"
#include "rafiles/activity_log.h"
#include "rafiles/language.h"
#include "rafiles/online.h"
#include "state/door_context.h"
#include "term/display_file.h"
#include "term/encoder.h"
#include "term/pipeline_bytes.h"
#include "term/text_device.h"
#include "util/control_bytes.h"
#include "util/strings.h"

namespace vorn {

namespace {

// Writes a prompt line on row 24 or 25 (from 1) in the status attribute.
void WritePromptRow(int row, const std::string& text) {
  const std::uint8_t kept = ConsoleTextAttr();
  ConsoleSetTextAttr(StatusAttribute());
  WriteToScreen(0, row - 1, PadRightSpaces(text, 80));
  ConsoleSetTextAttr(kept);
}

// Rows 24 and 25 as they were before a prompt took them. The status page
// redrawn after the prompt covers them again, but not while the bar is
// hidden (page 10, as at the choice bar): then the screen underneath is put
// back, so the prompt leaves the screen as it found it.
struct PromptRows {
  std::array<std::uint8_t, 2 * 80 * 2> cells{};
  PromptRows() { ConsoleCopyRect(1, 24, 80, 25, cells.data()); }
  void PutBack() const { ConsoleRestoreRect(1, 24, 80, 25, cells.data()); }
};

template <int N>
void ConfiguredCommandKey() {
  SysopConfiguredCommand(N);
}

// Bytes the noise never writes: any that would make the output pipeline act
// (wait, gather an information code, an AVATAR command, a backtick code or a
// DOS command, clear the screen, drop an end-of-file mark) instead of just
// showing garbage; and XON and XOFF, which would hold the caller's output.
// Text, line controls, the bell and ESC are noise as a bad line makes it.
bool NoiseExcluded(int r) {
  if (r == kCtrlQ || r == kCtrlS) return true;
  switch (PipelineByteKind(static_cast<std::uint8_t>(r))) {
    case PipelineByte::kText:
    case PipelineByte::kLineControl:
    case PipelineByte::kBell:
    case PipelineByte::kEscape:
      return false;
    default:
      return true;
  }
}

}  // namespace

void InstallDefaultSysopKeys() {
  SetKeyHook(scan::kAltQ, &SysopQuit);
  SetKeyHook(scan::kAltO, &SysopPagingOptions);
  SetKeyHook(scan::kAltS, &SysopChangeSecurity);
  SetKeyHook(scan::kAltG, &SysopLineNoise);
  SetKeyHook(scan::kAltH, &SysopHangUp);
  SetKeyHook(scan::kAltJ, &SysopDosShell);
  SetKeyHook(scan::kAltL, &SysopLockOut);
  SetKeyHook(scan::kAltN, &SysopToggleNext);
  SetKeyHook(scan::kUp, &SysopMoreTime);
  SetKeyHook(scan::kDown, &SysopLessTime);
  SetKeyHook(scan::AltFunctionKey(1), &ConfiguredCommandKey<1>);
  SetKeyHook(scan::AltFunctionKey(2), &ConfiguredCommandKey<2>);
  SetKeyHook(scan::AltFunctionKey(3), &ConfiguredCommandKey<3>);
  SetKeyHook(scan::AltFunctionKey(4), &ConfiguredCommandKey<4>);
  SetKeyHook(scan::AltFunctionKey(5), &ConfiguredCommandKey<5>);
  SetKeyHook(scan::AltFunctionKey(6), &ConfiguredCommandKey<6>);
  SetKeyHook(scan::AltFunctionKey(7), &ConfiguredCommandKey<7>);
  SetKeyHook(scan::AltFunctionKey(8), &ConfiguredCommandKey<8>);
  SetKeyHook(scan::AltFunctionKey(9), &ConfiguredCommandKey<9>);
  SetKeyHook(scan::AltFunctionKey(10), &ConfiguredCommandKey<10>);
}

void SysopQuit() { Halt(0); }

void SysopHangUp() {
  if (Door().local_mode) Halt(0);
  // The modem drops the line; the monitor's next poll finds the carrier gone.
  SetDtr(false);
}

void SysopLockOut() {
  SetSecurityLevel(0);
  if (!Door().local_mode) PurgeOutput();
  SetStopKeys("");
  OutWrite("`a255:`a7:");
  ClearScreen();
  if (ShowDisplayFile("LockOut", "", 0) != kDisplayDone) OutWriteLn(GetLanguageText(37));
  WriteLogLine("User disconnected after lockout message.");
  if (!Door().local_mode) DrainOutput();
  // All the minutes left move to the minutes used today, in steps a signed
  // 16-bit count can hold.
  std::int32_t left = Door().exitinfo.time_left();
  while (left > 0) {
    const std::int32_t step = left > 32767 ? 32767 : left;
    AdjustTimeLeft(static_cast<std::int16_t>(-step));
    left -= step;
  }
  if (!Door().local_mode) SetDtr(false);
  Halt(0);
}

void SysopToggleNext() {
  ChangeDoor().exitinfo.set_sysop_next(!Door().exitinfo.sysop_next());
  ShowStatusPage(Redrawn(kStatusPageCaller));
}

void SysopMoreTime() {
  AdjustTimeLeft(1);
  ShowStatusPage(kStatusPageCaller);
}

void SysopLessTime() {
  EndCurrentMinute();
  ShowStatusPage(kStatusPageCaller);
  MonitorCall();
}

void SysopPagingOptions() {
  // The PC's speaker has no counterpart here, so there is no sound to stop.
  const PromptRows rows;
  WritePromptRow(24, "Paging options: Paging Hours/Off/oN. (H/O/N)");
  WritePromptRow(25, "");
  std::uint8_t key;
  do {
    key = static_cast<std::uint8_t>(UpCaseChar(static_cast<char>(ReadLocalKeyByte())));
  } while (key != kEsc && key != 'H' && key != 'O' && key != 'N');
  if (key == 'H') SetPageStatus(1);
  if (key == 'O') SetPageStatus(2);
  if (key == 'N') SetPageStatus(3);
  rows.PutBack();
  ShowStatusPage(Redrawn(Door().exitinfo.status_line_page()));
}

void SysopChangeSecurity() {
  const std::uint8_t kept = ConsoleTextAttr();
  std::uint32_t v = Door().exitinfo.security_level();
  bool first = true;
  const PromptRows rows;
  WritePromptRow(25, "");
  std::uint8_t key;
  do {
    WritePromptRow(24, "Enter new security: " + NumberToText(static_cast<std::int32_t>(v)) + "_");
    do {
      key = ReadLocalKeyByte();
    } while (key != kBs && key != kCr && key != kEsc && !(key >= '0' && key <= '9'));
    // The first digit typed replaces the old value.
    if (first && key != kBs && key != kCr) v = 0;
    if (key == kBs) {
      v /= 10;
    } else if (key >= '0' && key <= '9') {
      const std::uint32_t next = v * 10 + (key - '0');
      if (next <= 65535) v = next;
    }
    first = false;
  } while (key != kCr && key != kEsc);
  if (key == kCr) ApplySecurityLimits(static_cast<std::uint16_t>(v));
  rows.PutBack();
  ShowStatusPage(Redrawn(Door().exitinfo.status_line_page()));
  ConsoleSetTextAttr(kept);
}

void SysopLineNoise() {
  RandomSource& random = *Sys().random;
  for (int i = 0; i < 51; ++i) {
    int r;
    do {
      // Up to three draws of 0 to 254: control characters come out far more
      // often than printable ones.
      r = random.Below(255);
      if (r > 32) r = random.Below(255);
      if (r > 32) r = random.Below(255);
    } while (NoiseExcluded(r));
    OutWrite(std::string(1, static_cast<char>(r)));
  }
}

void SysopDosShell() {
  OutWrite(TextsTakenAtStartup().shell_text_1);
  std::unique_ptr<SavedScreen> screen = SaveScreen(1, 1, 80, 25);
  ShowStatusPage(kStatusPageNone);
  ConsoleClrScr();
  RunExternal(Door().host_config.shell_flag() ? "*C*M" : "*C");
  RestoreScreen(std::move(screen));
  OutWrite(TextsTakenAtStartup().shell_text_2);
}

void SysopConfiguredCommand(int n) {
  const std::string cmd = Trim(Door().host_config.alt_f_command(n));
  if (cmd.empty() || cmd[0] == '?') return;
  if (cmd[0] == '#') {
    ShowDisplayFile(cmd.substr(1), "sS", 1);
    return;
  }
  ClearScreen();
  OutWriteLn(GetLanguageText(473));
  RunExternal(cmd);
}

}  // namespace vorn
