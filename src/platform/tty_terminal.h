// The sysop's terminal as the renderer and the keyboard share it: one
// descriptor, the modes it had before the door took it, and whether the door
// holds it now.
//
// Taking the terminal saves its modes (once), switches to raw input (no echo,
// no line editing, no signals from Ctrl-C or Ctrl-Z, reads that never block),
// the alternate screen, no automatic wrap and a hidden cursor. Giving it back
// restores exactly those modes and the main screen with a visible cursor and
// plain attributes. While the door holds it, a signal that kills the process
// and an exit that skips the owner's destructor still give it back. Only the
// process that took the terminal gives it back: a child forked meanwhile
// never touches the modes its parent is using.
#pragma once

#include <termios.h>

#include <cstddef>
#include <cstdint>

namespace vorn {

struct TtyTerminal {
  int fd = -1;
  bool close_fd = false;        // the descriptor was opened for the console
  termios original{};           // the modes before the door
  bool have_original = false;
  termios raw{};                // the modes the door sets while it holds it
  int flags = -1;               // the descriptor's status flags before it was taken
  bool taken = false;           // raw mode and alternate screen in force
  bool gone = false;            // the terminal has hung up or failed, or is the caller's line
  int owner = 0;                // the process that took it
  // Counts the times the door's modes were put back on the terminal (the
  // screen on it is then to be drawn anew).
  unsigned retaken = 0;
  ~TtyTerminal();
};

// Takes the terminal; false when its modes cannot be read or set. Its
// descriptor does not block while it is taken: a read that finds the modes
// changed under the door (canonical input after a shell put its own back)
// answers at once instead of holding the door until a line is typed.
bool TakeTerminal(TtyTerminal& term);
// Gives the terminal back as it was before TakeTerminal.
void GiveBackTerminal(TtyTerminal& term);

// Puts the door's modes back on the terminal it holds when they may no
// longer be its own: always after the process was continued (SIGCONT: the
// shell that stopped it has set its own modes), and with `look` when the
// modes read now differ from the door's (another program on the terminal
// changed them). True when it put them back; `retaken` then counts up.
bool KeepTerminalModes(TtyTerminal& term, bool look);

// The caller's line on descriptor `fd` (about to be opened) is the sysop's
// own terminal: VORN_COM1=stdio started from a shell, or the terminal's
// path. One terminal cannot show the caller's screen and the sysop's at once
// nor give its keys to both, so it is the caller's: the console gives it
// back now and from then on shows nothing and reads no key, as with
// VORN_CONSOLE=none; the sysop at that terminal is the caller.
void GiveTerminalToLine(int fd);

// Writes all of `n` bytes (retrying after interruptions); false, and the
// terminal marked gone, when it cannot take them.
bool WriteTerminal(TtyTerminal& term, const char* bytes, std::size_t n);

// The terminal's size in rows and columns; false when it does not say.
bool TerminalSize(const TtyTerminal& term, int& rows, int& cols);

// Monotonic time in microseconds: precise, and coarse (a tick of the kernel,
// read without a system call on every Linux).
std::uint64_t MonotonicMicros();
std::uint64_t CoarseMicros();
using MicrosFn = std::uint64_t (*)();

}  // namespace vorn
