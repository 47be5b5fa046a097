#include "support/sysop_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace vorn::test {

namespace {

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

std::vector<char*> Pointers(std::vector<std::string>& words) {
  std::vector<char*> out;
  for (std::string& w : words) out.push_back(w.data());
  out.push_back(nullptr);
  return out;
}

// Starts a program with its standard output on a pipe; *out is the read end,
// *in (when given) the write end of its standard input.
pid_t Spawn(std::vector<std::string> argv, int* out, int* in) {
  int out_pipe[2], in_pipe[2] = {-1, -1};
  if (pipe2(out_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  if (in != nullptr && pipe2(in_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  std::vector<char*> args = Pointers(argv);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    const int null_fd = open("/dev/null", O_RDWR);
    dup2(in != nullptr ? in_pipe[0] : null_fd, 0);
    dup2(out_pipe[1], 1);
    dup2(null_fd, 2);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(out_pipe[1]);
  *out = out_pipe[0];
  if (in != nullptr) {
    close(in_pipe[0]);
    *in = in_pipe[1];
  }
  return pid;
}

}  // namespace

SysopTerminal::SysopTerminal(const SysopTerminalOptions& o) {
  static std::atomic<int> serial{0};
  socket_ = "vorn-test-" + std::to_string(getpid()) + "-" + std::to_string(serial++);

  // The pane runs the door and leaves its exit code behind; every word is
  // passed as it stands (tmux runs a command of several words without a
  // shell, and the small script takes them as its arguments).
  // A kept pane waits for a line of input that never comes (the server is
  // ended with the terminal), after the status is written.
  const std::string script = std::string("cd \"$1\" || exit 126; status=$2; shift 2; \"$@\"; ") +
                             "echo $? > \"$status.new\"; mv \"$status.new\" \"$status\"" +
                             (o.keep_after_exit ? "; read _" : "");
  std::vector<std::string> start = {
      "new-session", "-d", "-s", "door", "-x", "80", "-y", "25",
      "/bin/sh", "-c", script, "sh", o.directory, scratch_.File("status"), "env"};
  start.insert(start.end(), o.env.begin(), o.env.end());
  start.insert(start.end(), o.wrapper.begin(), o.wrapper.end());
  start.push_back(o.program);
  start.insert(start.end(), o.args.begin(), o.args.end());
  RunTmux(start);
  control_pid_ = Spawn(Tmux({"-C", "attach-session", "-t", "door"}), &control_out_, &control_in_);
  fcntl(control_out_, F_SETFL, fcntl(control_out_, F_GETFL) | O_NONBLOCK);
}

SysopTerminal::~SysopTerminal() {
  RunTmux({"kill-server"});
  if (control_in_ >= 0) close(control_in_);
  if (control_out_ >= 0) close(control_out_);
  if (control_pid_ > 0) {
    kill(control_pid_, SIGKILL);
    waitpid(control_pid_, nullptr, 0);
  }
}

std::vector<std::string> SysopTerminal::Tmux(std::vector<std::string> args) const {
  args.insert(args.begin(), {"tmux", "-L", socket_, "-f", "/dev/null"});
  return args;
}

std::string SysopTerminal::RunTmux(const std::vector<std::string>& args) const {
  int out = -1;
  const pid_t pid = Spawn(Tmux(args), &out, nullptr);
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = read(out, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR)) {
    if (n > 0) text.append(buf, static_cast<std::size_t>(n));
  }
  close(out);
  waitpid(pid, nullptr, 0);
  return text;
}

void SysopTerminal::Press(const std::string& key_name) {
  RunTmux({"send-keys", "-t", "door", key_name});
}

void SysopTerminal::Type(const std::string& text) {
  RunTmux({"send-keys", "-t", "door", "-l", text});
}

std::string SysopTerminal::Screen() {
  if (!ended_) last_screen_ = RunTmux({"capture-pane", "-p", "-t", "door"});
  return last_screen_;
}

std::string SysopTerminal::ScreenWithColours() {
  return RunTmux({"capture-pane", "-p", "-e", "-N", "-t", "door"});
}

bool SysopTerminal::Pump(int wait_ms) {
  if (ended_) return false;
  pollfd p{control_out_, POLLIN, 0};
  if (poll(&p, 1, wait_ms) <= 0) return true;
  char buf[4096];
  for (;;) {
    const ssize_t n = read(control_out_, buf, sizeof buf);
    if (n > 0) continue;  // output was drawn: the caller looks at the screen
    if (n == 0) ended_ = true;  // the session is gone, and the client with it
    return !ended_;
  }
}

bool SysopTerminal::WaitForScreen(const std::string& text, int timeout_ms) {
  return WaitForScreenTo(true, text, timeout_ms);
}

bool SysopTerminal::WaitForScreenWithout(const std::string& text, int timeout_ms) {
  return WaitForScreenTo(false, text, timeout_ms);
}

bool SysopTerminal::WaitForScreenTo(bool show, const std::string& text, int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if ((Screen().find(text) != std::string::npos) == show) return true;
    if (ended_ || MsLeft(deadline) == 0) return false;
    // The report of output may come a little ahead of the screen showing
    // it: look again after a short while even when nothing more arrives.
    Pump(std::min(MsLeft(deadline), 100));
  }
}

int SysopTerminal::WaitForExit(int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    const std::string status = scratch_.Read("status");
    if (!status.empty()) return std::stoi(status);
    if (ended_ || MsLeft(deadline) == 0) return -1;
    Pump(std::min(MsLeft(deadline), 50));
  }
}

int SysopTerminal::Wait(int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (Pump(MsLeft(deadline))) {
    if (MsLeft(deadline) == 0) return -1;
  }
  const std::string status = scratch_.Read("status");
  return status.empty() ? -1 : std::stoi(status);
}

}  // namespace vorn::test
