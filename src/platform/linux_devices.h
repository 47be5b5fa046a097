// The Linux implementations behind the platform seam.
#pragma once

#include <memory>
#include <string>

#include "wire/caller_charset.h"
#include "platform/platform.h"

namespace vorn {

// The sysop's terminal: renderer and keyboard on /dev/tty. Opened together
// because they share the terminal's modes. Null when there is no terminal.
struct TtyConsole {
  std::unique_ptr<Display> display;
  std::unique_ptr<Keyboard> keyboard;
};
TtyConsole OpenTtyConsole();
// Whether VORN_CONSOLE asks for the local screen on the controlling terminal
// (tty, the default when there is one) rather than none.
bool ConsoleOnTerminal();

// A keyboard that never has a key (VORN_CONSOLE=none).
std::unique_ptr<Keyboard> MakeNullKeyboard();
// A display that shows nothing.
std::unique_ptr<Display> MakeNullDisplay();

std::unique_ptr<Clock> MakeLinuxClock();
// The runner suspends `display` (may be null) around the child.
std::unique_ptr<ProgramRunner> MakeLinuxRunner(Display* display);

// Opens the line VORN_COM<port+1> names (see the README's table).
std::unique_ptr<Link> OpenLinuxLink(int port, std::string& error);
// The caller's character set for that line: the ",utf8" or ",cp437" suffix
// of VORN_COM<port+1>, else VORN_CHARSET (cp437, utf8, auto), else auto.
CharsetSetting LinuxCallerCharset(int port, std::string& note);

// Signal handling: SIGHUP marks the carrier lost, SIGTERM asks for an orderly
// end, fault signals become run-time errors; the terminal is put back.
void InstallSignalHandlers();
// Pending requests raised by signals, polled by the call monitor.
bool HangupSignalled();
bool TerminateSignalled();

}  // namespace vorn
