// valdorin: the login customiser door.
#include "app/customiser.h"
#include "door/shutdown.h"
#include "platform/platform.h"

int main() {
  vorn::InstallLinuxPlatform();
  return vorn::RunAsProgram(&vorn::ProgramBody);
}
