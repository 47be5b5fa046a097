// valdorin: the login customiser door.
#include "app/command_line.h"
#include "app/entry.h"
#include "door/shutdown.h"
#include "platform/linux_platform.h"

int main(int argc, char** argv) {
  // A host passes no arguments, or ones the door ignores; the sysop's
  // options answer at a shell and start no door.
  int exit_code = 0;
  if (vorn::RunSysopOption(argc, argv, exit_code)) return exit_code;
  vorn::InstallLinuxPlatform();
  return vorn::RunAsProgram(&vorn::ProgramBody);
}
