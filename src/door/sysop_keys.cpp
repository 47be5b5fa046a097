#include "door/sysop_keys.h"

#include <array>

#include "console/console.h"
#include "door/external.h"
#include "door/host_config.h"
#include "door/screen_save.h"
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
#include "util/strings.h"

namespace vorn {

namespace {

constexpr std::uint8_t kBs = 0x08;
constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kEsc = 0x1B;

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
  if (r == 0x11 || r == 0x13) return true;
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
  auto& t = ChangeDoor().key_hook_table;
  t[0x10] = &SysopQuit;
  t[0x18] = &SysopPagingOptions;
  t[0x1F] = &SysopChangeSecurity;
  t[0x22] = &SysopLineNoise;
  t[0x23] = &SysopHangUp;
  t[0x24] = &SysopDosShell;
  t[0x26] = &SysopLockOut;
  t[0x31] = &SysopToggleNext;
  t[0x48] = &SysopMoreTime;
  t[0x50] = &SysopLessTime;
  t[0x68] = &ConfiguredCommandKey<1>;
  t[0x69] = &ConfiguredCommandKey<2>;
  t[0x6A] = &ConfiguredCommandKey<3>;
  t[0x6B] = &ConfiguredCommandKey<4>;
  t[0x6C] = &ConfiguredCommandKey<5>;
  t[0x6D] = &ConfiguredCommandKey<6>;
  t[0x6E] = &ConfiguredCommandKey<7>;
  t[0x6F] = &ConfiguredCommandKey<8>;
  t[0x70] = &ConfiguredCommandKey<9>;
  t[0x71] = &ConfiguredCommandKey<10>;
}

void SysopQuit() { Halt(0); }

void SysopHangUp() {
  if (Door().local_mode) Halt(0);
  // The modem drops the line; the monitor's next poll finds the carrier gone.
  SetDtr(false);
}

void SysopLockOut() {
  ExitInfoRecord& r = ChangeDoor().exitinfo;
  r.set_security_level(0);
  if (!Door().local_mode) PurgeOutput();
  SetStopKeys("");
  OutWrite("`a255:`a7:");
  ClearScreen();
  if (ShowDisplayFile("LockOut", "", 0) != kDisplayDone) OutWriteLn(GetLanguageText(37));
  WriteLogLine("User disconnected after lockout message.");
  if (!Door().local_mode) DrainOutput();
  // All the minutes left move to the minutes used today, in steps a signed
  // 16-bit count can hold.
  std::int32_t left = r.time_left();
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
  ShowStatusPage(11);
}

void SysopMoreTime() {
  AdjustTimeLeft(1);
  ShowStatusPage(1);
}

void SysopLessTime() {
  EndCurrentMinute();
  ShowStatusPage(1);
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
  ShowStatusPage(Door().exitinfo.status_line_page() + 10);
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
  ShowStatusPage(Door().exitinfo.status_line_page() + 10);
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
  OutWrite(Door().shell_text_1);
  std::unique_ptr<SavedScreen> screen = SaveScreen(1, 1, 80, 25);
  ShowStatusPage(10);
  ConsoleClrScr();
  RunExternal(Door().host_config.shell_flag() ? "*C*M" : "*C");
  RestoreScreen(std::move(screen));
  OutWrite(Door().shell_text_2);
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
