// The door program with the sysop's console on a terminal that others touch
// too: the shell that stopped and continued it, a program that sets the
// terminal's modes under it, the caller's line on that very terminal. The
// door's keyboard never blocks: the caller's keys, the time and the carrier
// are acted on throughout, and the terminal ends as it was.
#include <gtest/gtest.h>

#include <signal.h>
#include <termios.h>

#include <string>

#include "e2e/sample_host.h"

namespace vorn::test {
namespace {

using SysopConsoleDoorTest = SampleDoorTest;

void ExpectModesAsBefore(const DoorProcess& door) {
  const termios now = door.ConsoleModes();
  const termios& before = door.ConsoleModesBefore();
  EXPECT_EQ(now.c_lflag, before.c_lflag);
  EXPECT_EQ(now.c_iflag, before.c_iflag);
  EXPECT_EQ(now.c_oflag, before.c_oflag);
}

// Stopped (SIGSTOP), the door's terminal gets the shell's own modes back,
// as a shell sets them when it takes the terminal; continued (fg), the door
// puts its own back and the caller's keys are acted on at once. And the
// same with the modes changed under the running door, with no stop.
TEST_F(SysopConsoleDoorTest, ModesSetUnderTheDoorNeverHoldTheCall) {
  for (const bool stop : {true, false}) {
    SCOPED_TRACE(stop ? "stopped and continued" : "changed while it runs");
    WriteSample();
    console_terminal = true;
    auto door = Start();
    ASSERT_TRUE(door->WaitFor(kBarReady, kTimeout)) << door->Received();
    if (stop) {
      door->Signal(SIGSTOP);
      ASSERT_TRUE(door->WaitStopped(kTimeout));
    }
    door->SetConsoleModes(door->ConsoleModesBefore());
    if (stop) door->Signal(SIGCONT);
    door->Send("n\r");
    ASSERT_EQ(door->Wait(kTimeout), 0) << "the call was held";
    EXPECT_EQ(ReadFile(MenuPath()), PatchedMenu(menu_before, [](int) { return '\x01'; }));
    ExpectModesAsBefore(*door);
    // The door's screen was taken again on the terminal.
    const std::string& console = door->ConsoleOutput();
    EXPECT_NE(console.find("\x1b[?1049h", console.find("\x1b[?1049h") + 1), std::string::npos);
  }
}

// The caller's line on the sysop's own terminal (VORN_COM1=stdio, started by
// hand from a shell): the terminal is the caller's. The local screen gives it
// back and draws nothing more; what the terminal shows is the caller's
// screen, and what is typed there is the caller's keys.
TEST_F(SysopConsoleDoorTest, TheLineOnTheSysopsOwnTerminalIsTheCallers) {
  WriteSample();
  line_on_console = true;
  auto door = Start();
  ASSERT_TRUE(door->WaitForConsole(kBarReady, kTimeout)) << door->ConsoleOutput();
  const std::string& console = door->ConsoleOutput();
  const std::size_t given_back = console.find("\x1b[?1049l");
  ASSERT_NE(given_back, std::string::npos) << "the local screen kept the terminal";
  EXPECT_EQ(console.find("\x1b[?1049h", given_back), std::string::npos) << "the local screen drew again";
  EXPECT_NE(console.find(kBarReady, given_back), std::string::npos);
  door->TypeOnConsole("n\r");
  ASSERT_EQ(door->Wait(kTimeout), 0);
  EXPECT_EQ(ReadFile(MenuPath()), PatchedMenu(menu_before, [](int) { return '\x01'; }));
  ExpectModesAsBefore(*door);
}

}  // namespace
}  // namespace vorn::test
