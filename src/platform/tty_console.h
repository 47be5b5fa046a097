// The sysop's console on Linux: the terminal renderer and keyboard on
// /dev/tty, or devices that show and read nothing.
#pragma once

#include <memory>

#include "platform/platform.h"

namespace vorn {

// The sysop's terminal: renderer and keyboard on /dev/tty. Opened together
// because they share the terminal's modes. Null when there is no terminal.
struct TtyConsole {
  std::unique_ptr<Display> display;
  std::unique_ptr<Keyboard> keyboard;
};
TtyConsole OpenTtyConsole();

// A keyboard that never has a key (VORN_CONSOLE=none).
std::unique_ptr<Keyboard> MakeNullKeyboard();
// A display that shows nothing.
std::unique_ptr<Display> MakeNullDisplay();

}  // namespace vorn
