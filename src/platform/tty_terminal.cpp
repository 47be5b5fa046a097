#include "platform/tty_terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/signals.h"

namespace vorn {

namespace {

// Alternate screen, no automatic wrap (the renderer places every run itself,
// so writing the last column never scrolls), cursor hidden until a frame
// places it.
constexpr char kTake[] = "\x1b[?1049h\x1b[?7l\x1b[?25l";
// Plain attributes, automatic wrap and cursor back, main screen.
constexpr char kGiveBack[] = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

// The terminal a dying process must give back (only one is ever taken).
TtyTerminal* volatile g_taken = nullptr;
// The console's terminal, once it has been taken, given back or not.
TtyTerminal* g_console = nullptr;

// Async-signal-safe: getpid(2), write(2), fcntl(2) and tcsetattr(3) only.
void GiveBackFromSignal() {
  TtyTerminal* term = g_taken;
  if (term == nullptr || !term->taken || term->owner != getpid()) return;
  ssize_t ignored = write(term->fd, kGiveBack, sizeof kGiveBack - 1);
  (void)ignored;
  tcsetattr(term->fd, TCSANOW, &term->original);
  if (term->flags >= 0) fcntl(term->fd, F_SETFL, term->flags);
  term->taken = false;
}

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cflag == b.c_cflag && a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

termios RawModes(const termios& original) {
  termios raw = original;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  // ISIG off: Ctrl-C, Ctrl-\ and Ctrl-Z are keys for the door, never signals.
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  // A read returns at once with what is there, so the key poll never blocks.
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  return raw;
}

}  // namespace

TtyTerminal::~TtyTerminal() {
  if (taken) GiveBackTerminal(*this);
  if (g_console == this) g_console = nullptr;
  if (close_fd && fd >= 0) close(fd);
}

bool TakeTerminal(TtyTerminal& term) {
  if (term.taken) return true;
  if (term.fd < 0 || term.gone) return false;
  if (!term.have_original) {
    if (tcgetattr(term.fd, &term.original) != 0) return false;
    term.have_original = true;
  }
  term.raw = RawModes(term.original);
  if (tcsetattr(term.fd, TCSANOW, &term.raw) != 0) return false;
  term.flags = fcntl(term.fd, F_GETFL);
  if (term.flags >= 0) fcntl(term.fd, F_SETFL, term.flags | O_NONBLOCK);
  term.taken = true;
  term.owner = getpid();
  g_taken = &term;
  g_console = &term;
  SetSignalRestorer(&GiveBackFromSignal);
  WatchContinue();
  // Also at exit, for an ending that skips the owner's destructor.
  static const bool at_exit = std::atexit(&GiveBackFromSignal) == 0;
  (void)at_exit;
  if (!WriteTerminal(term, kTake, sizeof kTake - 1)) {
    GiveBackTerminal(term);
    return false;
  }
  return true;
}

void GiveBackTerminal(TtyTerminal& term) {
  if (!term.taken) return;
  if (term.owner == getpid()) {
    WriteTerminal(term, kGiveBack, sizeof kGiveBack - 1);
    tcsetattr(term.fd, TCSANOW, &term.original);
    if (term.flags >= 0) fcntl(term.fd, F_SETFL, term.flags);
  }
  term.taken = false;
  if (g_taken == &term) {
    g_taken = nullptr;
    SetSignalRestorer(nullptr);
  }
}

bool KeepTerminalModes(TtyTerminal& term, bool look) {
  const bool continued = TakeContinued();
  if (!term.taken || term.gone || term.owner != getpid() || (!continued && !look)) return false;
  termios now{};
  if (!continued && (tcgetattr(term.fd, &now) != 0 || SameModes(now, term.raw))) return false;
  if (tcsetattr(term.fd, TCSANOW, &term.raw) != 0) return false;
  // The shell may have left the main screen and its own output behind: the
  // door's screen is taken again and drawn whole.
  WriteTerminal(term, kTake, sizeof kTake - 1);
  ++term.retaken;
  return true;
}

void GiveTerminalToLine(int fd) {
  TtyTerminal* term = g_console;
  if (term == nullptr || term->gone || !isatty(fd)) return;
  // The console is the controlling terminal (/dev/tty, whose device number
  // is not the terminal's own): the line is on it when it is a terminal of
  // the same session, which only the controlling terminal can be.
  const pid_t line_session = tcgetsid(fd);
  if (line_session < 0 || line_session != tcgetsid(term->fd)) return;
  GiveBackTerminal(*term);
  term->gone = true;
}

bool WriteTerminal(TtyTerminal& term, const char* bytes, std::size_t n) {
  if (term.gone) return false;
  while (n > 0) {
    const ssize_t w = write(term.fd, bytes, n);
    if (w > 0) {
      bytes += w;
      n -= static_cast<std::size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A terminal that takes nothing (output held with Ctrl-S) holds the
      // door here until it takes more, or until a signal asks the door to
      // end: then the rest of this frame is given up, and the terminal is
      // not taken for gone.
      if (EndingSignalled()) return false;
      pollfd p[2] = {{term.fd, POLLOUT, 0}, {SignalWakeFd(), POLLIN, 0}};
      if (poll(p, SignalWakeFd() >= 0 ? 2 : 1, -1) >= 0 || errno == EINTR) {
        if (p[1].revents & POLLIN) TakeSignalWake();
        continue;
      }
    }
    term.gone = true;
    return false;
  }
  return true;
}

bool TerminalSize(const TtyTerminal& term, int& rows, int& cols) {
  winsize ws{};
  if (ioctl(term.fd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return false;
  rows = ws.ws_row;
  cols = ws.ws_col;
  return true;
}

static std::uint64_t Micros(clockid_t id) {
  timespec ts{};
  clock_gettime(id, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000u;
}

std::uint64_t MonotonicMicros() { return Micros(CLOCK_MONOTONIC); }
std::uint64_t CoarseMicros() { return Micros(CLOCK_MONOTONIC_COARSE); }

}  // namespace vorn
