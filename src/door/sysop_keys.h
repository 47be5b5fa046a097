// The sysop's keys: the default hooks of the key hook table.
#pragma once

namespace vorn {

void InstallDefaultSysopKeys();

// The hooks, for tests and for those who put them back.
void SysopQuit();
void SysopPagingOptions();
void SysopChangeSecurity();
void SysopLineNoise();
void SysopHangUp();
void SysopDosShell();
void SysopLockOut();
void SysopToggleNext();
void SysopMoreTime();
void SysopLessTime();
void SysopConfiguredCommand(int n);

}  // namespace vorn
