#include "support/door_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace vorn::test {

namespace {

// The descriptor the door's end of the line has in the child.
constexpr int kChildLineFd = 3;

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

DoorProcess::DoorProcess(const DoorProcessOptions& options) {
  // pair[0] is the caller's end, pair[1] the door's.
  int pair[2] = {-1, -1};
  // The caller on the console's own terminal has no line of his own.
  const bool caller_line = options.caller_line && !options.line_on_console;
  const bool on_stdio = caller_line && options.handover != Handover::kFd;
  if (caller_line && options.handover == Handover::kStdinTerminal) {
    if (::openpty(&pair[0], &pair[1], nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
    ::fcntl(pair[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(pair[1], F_SETFD, FD_CLOEXEC);
    ::tcgetattr(pair[1], &line_before_);
    caller_socket_ = false;
  } else if (caller_line && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    throw std::runtime_error("socketpair failed");
  }
  // Everything the child needs is made before the fork: after it only
  // async-signal-safe calls are allowed.
  std::vector<std::string> env_strings;
  for (char** e = environ; *e != nullptr; ++e) env_strings.emplace_back(*e);
  auto set = [&env_strings](const std::string& entry) {
    const std::string name = entry.substr(0, entry.find('=') + 1);
    for (std::string& s : env_strings) {
      if (s.compare(0, name.size(), name) == 0) {
        s = entry;
        return;
      }
    }
    env_strings.push_back(entry);
  };
  set(options.console_terminal ? "VORN_CONSOLE=tty" : "VORN_CONSOLE=none");
  // The scripted caller is a CP437 terminal that answers no probe: unless a
  // test asks for another, the door sends it exactly what such a caller gets.
  set("VORN_CHARSET=cp437");
  if (options.console_terminal) {
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    if (::openpty(&console_master_, &console_slave_, nullptr, nullptr, &ws) != 0) {
      throw std::runtime_error("openpty failed");
    }
    ::fcntl(console_master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(console_slave_, F_SETFD, FD_CLOEXEC);
    ::fcntl(console_master_, F_SETFL, ::fcntl(console_master_, F_GETFL) | O_NONBLOCK);
    ::tcgetattr(console_slave_, &console_before_);
  }
  if (caller_line && !on_stdio) set("VORN_COM1=fd:" + std::to_string(kChildLineFd));
  if (options.line_on_console) set("VORN_COM1=stdio");
  for (const std::string& e : options.env) set(e);
  if (on_stdio) {
    // The host names no line: the door finds its caller on standard input.
    std::erase_if(env_strings, [](const std::string& e) { return e.compare(0, 10, "VORN_COM1=") == 0; });
  }
  std::vector<char*> envp;
  for (std::string& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string program = options.program;
  std::vector<std::string> words = options.wrapper;
  words.push_back(options.program);
  if (!options.wrapper.empty() && words[0].find('/') == std::string::npos) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    for (std::size_t at = 0; at <= dirs.size();) {
      const std::size_t end = std::min(dirs.find(':', at), dirs.size());
      const std::string candidate = dirs.substr(at, end - at) + "/" + words[0];
      if (::access(candidate.c_str(), X_OK) == 0) {
        program = candidate;
        break;
      }
      at = end + 1;
    }
  }
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const std::string out = options.output_file.empty() ? "/dev/null" : options.output_file;

  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::setsid();  // no controlling terminal, or the console's
    if (console_slave_ >= 0 && ::ioctl(console_slave_, TIOCSCTTY, 0) != 0) ::_exit(126);
    if (::chdir(options.directory.c_str()) != 0) ::_exit(126);
    const int null_in = ::open("/dev/null", O_RDONLY);
    const int log = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (null_in < 0 || log < 0) ::_exit(126);
    const int console_line = options.line_on_console ? console_slave_ : -1;
    ::dup2(on_stdio ? pair[1] : console_line >= 0 ? console_line : null_in, 0);
    ::dup2(on_stdio ? pair[1] : console_line >= 0 ? console_line : log, 1);
    ::dup2(log, 2);
    if (caller_line && !on_stdio) ::dup2(pair[1], kChildLineFd);  // dup2 clears close-on-exec
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  if (caller_line) {
    // The test keeps a terminal's other side open, to read its modes after
    // the program; a socket's end is the door's alone.
    if (caller_socket_) {
      ::close(pair[1]);
    } else {
      line_slave_ = pair[1];
    }
    TakeCallerLine(pair[0]);
  }
}

void DoorProcess::TakeCallerLine(int fd) {
  caller_fd_ = fd;
  struct stat st;
  caller_socket_ = ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
  ::fcntl(caller_fd_, F_SETFL, ::fcntl(caller_fd_, F_GETFL) | O_NONBLOCK);
}

termios DoorProcess::LineModes() const {
  termios now{};
  if (line_slave_ >= 0) ::tcgetattr(line_slave_, &now);
  return now;
}

DoorProcess::~DoorProcess() {
  if (Running()) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (caller_fd_ >= 0) ::close(caller_fd_);
  if (line_slave_ >= 0) ::close(line_slave_);
  if (console_master_ >= 0) ::close(console_master_);
  if (console_slave_ >= 0) ::close(console_slave_);
}

termios DoorProcess::ConsoleModes() const {
  termios now{};
  if (console_slave_ >= 0) ::tcgetattr(console_slave_, &now);
  return now;
}

void DoorProcess::SetConsoleModes(const termios& modes) {
  if (console_slave_ >= 0) ::tcsetattr(console_slave_, TCSANOW, &modes);
}

void DoorProcess::TypeOnConsole(const std::string& bytes) {
  if (console_master_ < 0) return;
  std::size_t done = 0;
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (done < bytes.size() && MsLeft(deadline) > 0) {
    const ssize_t n = ::write(console_master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) done += static_cast<std::size_t>(n);
    else Pump(10);
  }
}

bool DoorProcess::WaitForConsole(const std::string& text, int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (console_.find(text) == std::string::npos) {
    if (MsLeft(deadline) == 0 || Reap()) return console_.find(text) != std::string::npos;
    Pump(std::min(MsLeft(deadline), 50));
  }
  return true;
}

bool DoorProcess::WaitStopped(int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    // The third field of /proc/PID/stat is the state: T when stopped.
    std::string stat;
    const int fd = ::open(("/proc/" + std::to_string(pid_) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      char buf[512];
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n > 0) stat.assign(buf, static_cast<std::size_t>(n));
      ::close(fd);
    }
    const std::size_t paren = stat.rfind(')');
    if (paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'T') return true;
    if (MsLeft(deadline) == 0) return false;
    Pump(std::min(MsLeft(deadline), 10));
  }
}

void DoorProcess::Send(const std::string& bytes) {
  std::size_t done = 0;
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (caller_fd_ >= 0 && done < bytes.size() && MsLeft(deadline) > 0) {
    const ssize_t n = caller_socket_ ? ::send(caller_fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL)
                                     : ::write(caller_fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      return;  // the door has closed the line
    } else {
      Pump(10);  // the door's receive buffer is full: let it read
    }
  }
}

void DoorProcess::Pump(int wait_ms, bool read_line) {
  // The console is read whenever the line is, so that the program never
  // blocks writing to its terminal.
  pollfd p[2];
  nfds_t n = 0;
  const int line = read_line ? caller_fd_ : -1;
  if (line >= 0) p[n++] = {line, POLLIN, 0};
  if (console_master_ >= 0) p[n++] = {console_master_, POLLIN, 0};
  if (n == 0 || ::poll(p, n, wait_ms) <= 0) return;
  char buf[4096];
  while (console_master_ >= 0) {
    const ssize_t got = ::read(console_master_, buf, sizeof buf);
    if (got <= 0) break;
    console_.append(buf, static_cast<std::size_t>(got));
  }
  // At most a few reads of the line at a time: a door that sends as fast as
  // the caller reads would otherwise keep this loop going to the end of its
  // output, and a wait for some text would take everything after it too.
  for (int reads = 0; read_line && caller_fd_ >= 0 && reads < 4; ++reads) {
    const ssize_t got = ::read(caller_fd_, buf, sizeof buf);
    if (got > 0) {
      received_.append(buf, static_cast<std::size_t>(got));
      continue;
    }
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
      // The door has closed its end (a terminal's master reads EIO once no
      // one holds the other side): nothing more will come.
      ::close(caller_fd_);
      caller_fd_ = -1;
    }
    return;
  }
}

bool DoorProcess::Reap() {
  if (exited_ || pid_ <= 0) return exited_;
  int status = 0;
  rusage usage{};
  if (::wait4(pid_, &status, WNOHANG, &usage) == pid_) {
    exited_ = true;
    status_ = status;
    peak_kib_ = usage.ru_maxrss;
  }
  return exited_;
}

bool DoorProcess::WaitFor(const std::string& text, int timeout_ms) {
  return WaitForAfter(text, 0, timeout_ms) != std::string::npos;
}

std::size_t DoorProcess::WaitForAfter(const std::string& text, std::size_t from, int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    const std::size_t at = received_.find(text, from);
    if (at != std::string::npos) return at + text.size();
    if (MsLeft(deadline) == 0) return std::string::npos;
    if (caller_fd_ < 0 && Reap()) return std::string::npos;
    if (caller_fd_ < 0 && console_master_ < 0) {
      // No line to read from: only the program's end can change anything.
      pollfd none{-1, 0, 0};
      ::poll(&none, 0, std::min(MsLeft(deadline), 20));
      continue;
    }
    Pump(std::min(MsLeft(deadline), 100));
  }
}

void DoorProcess::HangUp() {
  if (caller_fd_ >= 0) {
    ::close(caller_fd_);
    caller_fd_ = -1;
  }
}

void DoorProcess::Signal(int sig) {
  if (Running()) ::kill(pid_, sig);
}

std::size_t DoorProcess::Unread() const {
  int n = 0;
  if (caller_fd_ < 0 || ::ioctl(caller_fd_, FIONREAD, &n) != 0) return 0;
  return static_cast<std::size_t>(n);
}

int DoorProcess::Wait(int timeout_ms, bool read_line) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!Reap()) {
    if (MsLeft(deadline) == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      exited_ = true;
      return -1;
    }
    if ((caller_fd_ >= 0 && read_line) || console_master_ >= 0) {
      Pump(std::min(MsLeft(deadline), 20), read_line);
    } else {
      // Nothing to read: wait for the child's end in short steps.
      pollfd none{-1, 0, 0};
      ::poll(&none, 0, std::min(MsLeft(deadline), 10));
    }
  }
  // What the door sent just before it ended; its end of the line closed
  // with it.
  const auto drain_deadline = Clock::now() + std::chrono::seconds(2);
  while (read_line && caller_fd_ >= 0 && MsLeft(drain_deadline) > 0) Pump(MsLeft(drain_deadline));
  // And all it wrote to its terminal (the test holds the terminal open, so
  // an empty read means there is no more).
  char buf[4096];
  ssize_t got = 0;
  while (console_master_ >= 0 && (got = ::read(console_master_, buf, sizeof buf)) > 0) {
    console_.append(buf, static_cast<std::size_t>(got));
  }
  if (WIFEXITED(status_)) return WEXITSTATUS(status_);
  if (WIFSIGNALED(status_)) return 128 + WTERMSIG(status_);
  return -1;
}

}  // namespace vorn::test
