// The Linux program runner: fork and exec, never through a shell, the child
// on the sysop's terminal, the door waiting for it.
#include "platform/runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/platform.h"
#include "platform/signals.h"

extern char** environ;

namespace vorn {
namespace {

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A name with a separator or a drive is a DOS (or native) path resolved by
// the file layer; a bare name is looked for on PATH, as a shell does.
std::string FindProgram(const std::string& program, bool& is_path) {
  is_path = program.find_first_of("/\\") != std::string::npos ||
            (program.size() >= 2 && program[1] == ':');
  if (program.empty() || program.find('\0') != std::string::npos) return {};
  if (is_path) {
    int err = 0;
    std::string native = ResolvePath(program, &err);
    return (err == 0 && IsRegularFile(native)) ? native : std::string();
  }
  const char* path_var = std::getenv("PATH");
  std::string search("/usr/local/bin:/usr/bin:/bin");  // the usual default without PATH
  if (path_var) search = std::string(path_var);
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = search.find(':', start);
    const std::size_t length = (end == std::string::npos ? search.size() : end) - start;
    // An empty entry of PATH is the current directory.
    const std::string candidate = (length ? search.substr(start, length) : std::string(".")) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0 && IsRegularFile(candidate)) return candidate;
    if (end == std::string::npos) return {};
    start = end + 1;
  }
}

// The door's environment with the extra NAME=value entries added, each one
// replacing an entry of the same name.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
  for (const std::string& entry : extra) {
    const std::size_t eq = entry.find('=');
    if (eq == std::string::npos || eq == 0) continue;  // not NAME=value
    const std::string prefix = entry.substr(0, eq + 1);
    bool replaced = false;
    for (std::string& have : env) {
      if (have.compare(0, prefix.size(), prefix) == 0) {
        if (replaced) have.clear();  // a duplicate in the door's own environment
        else have = entry;
        replaced = true;
      }
    }
    if (!replaced) env.push_back(entry);
  }
  std::erase_if(env, [](const std::string& s) { return s.empty(); });
  return env;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// Moves a descriptor above the standard streams, close-on-exec, so that
// putting the child's streams in place can never overwrite it.
int AboveStdio(int fd) {
  if (fd < 0 || fd > 2) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  close(fd);
  return moved;
}

// Runs in the child between fork and exec: async-signal-safe calls only.
// The child leads a process group of its own, so that the door can end it
// and whatever it starts without signalling the door's own group (where the
// host may be); with `foreground` it takes the terminal's foreground, so it
// reads the terminal and gets Ctrl-C and Ctrl-Z as a program started by a
// shell does.
[[noreturn]] void StartChild(int tty, bool foreground, int report, const char* path, char* const* argv,
                             char* const* envp) {
  sigset_t ttou;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, nullptr);
  setpgid(0, 0);
  if (foreground) tcsetpgrp(tty, getpid());
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig != SIGKILL && sig != SIGSTOP) sigaction(sig, &dfl, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (tty >= 0) {
    for (int i = 0; i < 3; ++i) dup2(tty, i);
  }
  execve(path, argv, envp);
  const int err = errno;
  ssize_t ignored = write(report, &err, sizeof err);
  (void)ignored;
  _exit(127);
}

// How long a child asked to end (the door got SIGTERM or SIGHUP) has before
// it and its process group are killed.
constexpr int kChildEndWaitMs = 3000;

// The terminal's foreground to the process group `pgrp`; from the
// background too, which SIGTTOU would otherwise stop.
void GiveForeground(int tty, pid_t pgrp) {
  sigset_t ttou, old;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &old);
  tcsetpgrp(tty, pgrp);
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

std::uint64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000 + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000;
}

// Waits for the child `pid` to end and answers its status. Every wait of
// the door ends on SIGTERM and SIGHUP, this one too: the signal is passed on
// to the child's process group, which gets a while to end by itself before
// it is killed; the door then goes on to end in order. A child stopped from
// the terminal (Ctrl-Z) stops the door with it, when the door has the
// terminal's foreground, as a shell's job would; continued, the door gives
// the child the terminal again and continues it.
int WaitForChild(pid_t pid, int tty, bool foreground) {
  bool passed_on = false;
  std::uint64_t kill_at = 0;
  int status = 0;
  for (;;) {
    const pid_t w = waitpid(pid, &status, WNOHANG | WUNTRACED);
    if (w == pid && (WIFEXITED(status) || WIFSIGNALED(status))) return status;
    if (w < 0 && errno != EINTR) return -1;
    if (w == pid && WIFSTOPPED(status) && foreground && !passed_on) {
      GiveForeground(tty, getpgrp());
      raise(SIGSTOP);
      GiveForeground(tty, pid);
      killpg(pid, SIGCONT);
      continue;
    }
    if (!passed_on && EndingSignalled()) {
      passed_on = true;
      killpg(pid, HangupSignalled() ? SIGHUP : SIGTERM);
      killpg(pid, SIGCONT);  // a stopped child must run to end
      kill_at = NowMs() + kChildEndWaitMs;
    }
    int timeout = -1;
    if (passed_on) {
      const std::uint64_t now = NowMs();
      if (now >= kill_at) {
        killpg(pid, SIGKILL);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return status;
      }
      timeout = static_cast<int>(kill_at - now);
    }
    // Woken by SIGCHLD and by the signals the door acts on (without the
    // signal pipe, which a process out of descriptors may lack, by a look
    // every 50 ms).
    pollfd p{SignalWakeFd(), POLLIN, 0};
    if (p.fd < 0 && (timeout < 0 || timeout > 50)) timeout = 50;
    if (poll(&p, 1, timeout) > 0 && (p.revents & POLLIN)) TakeSignalWake();
  }
}

class LinuxRunner : public ProgramRunner {
 public:
  explicit LinuxRunner(Display* display) : display_(display) {}

  int Run(const std::string& program, const std::vector<std::string>& args,
          const std::vector<std::string>& env) override {
    bool is_path = false;
    const std::string path = FindProgram(program, is_path);
    if (path.empty()) return -1;

    // argv[0] is the name as typed for a program found on PATH, as a shell
    // gives it; a DOS path is given as the native path it resolved to.
    std::vector<std::string> argv_text;
    argv_text.push_back(is_path ? path : program);
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<std::string> env_text = ChildEnvironment(env);
    std::vector<char*> argv = Pointers(argv_text);
    std::vector<char*> envp = Pointers(env_text);

    if (display_) display_->Suspend();
    // The console's terminal, when the door has one; otherwise the child
    // keeps the door's own standard streams.
    const int tty = AboveStdio(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
    int report[2] = {-1, -1};
    const bool have_pipe = pipe2(report, O_CLOEXEC) == 0;
    if (have_pipe) {
      report[0] = AboveStdio(report[0]);
      report[1] = AboveStdio(report[1]);
    }

    // As a shell does, the door takes no notice of Ctrl-C and Ctrl-\ meant
    // for the child; a SIGCHLD left ignored by whoever started the door would
    // make the child's status vanish, so it is caught, to wake the wait.
    struct sigaction ignore {}, old_int {}, old_quit {}, old_chld {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &old_int);
    sigaction(SIGQUIT, &ignore, &old_quit);
    sigaction(SIGCHLD, nullptr, &old_chld);
    WatchChildren(true);
    // The child gets the terminal's foreground only where the door has it.
    const bool foreground = tty >= 0 && tcgetpgrp(tty) == getpgrp();

    int result = -1;
    const pid_t pid = have_pipe && report[0] >= 0 && report[1] >= 0 ? fork() : -1;
    if (pid == 0) StartChild(tty, foreground, report[1], path.c_str(), argv.data(), envp.data());
    if (report[1] >= 0) close(report[1]);
    if (pid > 0) {
      // Also here, so that the group exists whichever of the two runs first.
      setpgid(pid, pid);
      if (foreground) GiveForeground(tty, pid);
      int exec_error = 0;
      ssize_t n;
      while ((n = read(report[0], &exec_error, sizeof exec_error)) < 0 && errno == EINTR) {
      }
      // No deadline: the child has the console and the line until it ends,
      // and the door's time is frozen meanwhile; but a request to end
      // (SIGTERM, SIGHUP) ends it (WaitForChild).
      const int status = WaitForChild(pid, tty, foreground);
      if (foreground) GiveForeground(tty, getpgrp());
      if (n == static_cast<ssize_t>(sizeof exec_error)) {
        result = -1;  // exec failed: the program did not start
      } else if (status >= 0 && WIFEXITED(status)) {
        result = WEXITSTATUS(status);
      } else if (status >= 0 && WIFSIGNALED(status)) {
        result = 128 + WTERMSIG(status);  // as a shell reports it
      }
    }
    if (report[0] >= 0) close(report[0]);

    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    WatchChildren(false);
    sigaction(SIGCHLD, &old_chld, nullptr);
    if (tty >= 0) close(tty);
    if (display_) display_->Resume();
    return result;
  }

 private:
  Display* display_;
};

}  // namespace

std::unique_ptr<ProgramRunner> MakeLinuxRunner(Display* display) {
  return std::make_unique<LinuxRunner>(display);
}

}  // namespace vorn
