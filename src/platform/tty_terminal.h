// The sysop's terminal as the renderer and the keyboard share it: one
// descriptor, the modes it had before the door took it, and whether the door
// holds it now.
//
// Taking the terminal saves its modes (once), switches to raw input (no echo,
// no line editing, no signals from Ctrl-C or Ctrl-Z, reads that never block),
// the alternate screen, no automatic wrap and a hidden cursor. Giving it back
// restores exactly those modes and the main screen with a visible cursor and
// plain attributes. While the door holds it, a signal that kills the process
// still gives it back.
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
  bool taken = false;           // raw mode and alternate screen in force
  bool gone = false;            // the terminal has hung up or failed
  ~TtyTerminal();
};

// Takes the terminal; false when its modes cannot be read or set.
bool TakeTerminal(TtyTerminal& term);
// Gives the terminal back as it was before TakeTerminal.
void GiveBackTerminal(TtyTerminal& term);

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
