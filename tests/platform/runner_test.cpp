#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/platform.h"
#include "platform/runner.h"
#include "platform/signals.h"
#include "support/fake_platform.h"
#include "support/temp_dir.h"

namespace vorn {
namespace {

// The result starts at -2, so a body that never answered cannot be taken for an exit status or for
// the runner's own -1.
struct Outcome {
  int result = -2;     // what the runner answered
  std::string output;  // what the child wrote on standard output and error
};

// Runs `body` in a process of its own session (so it has no terminal) with
// its standard output and error going to a file, as a door started without a
// terminal has them.
Outcome Detached(const std::function<int()>& body) {
  // Made before the fork, so both processes know the path. Only the parent removes the directory,
  // because the child leaves through _exit and runs no destructors.
  test::TempDir tmp;
  const std::string out = tmp.File("out");
  int result_pipe[2];
  if (pipe(result_pipe) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(result_pipe[0]);
    setsid();
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 1);
    dup2(fd, 2);
    close(fd);
    const int result = body();
    if (write(result_pipe[1], &result, sizeof result) != sizeof result) _exit(2);
    _exit(0);
  }
  // With the parent's copy of the write end closed, a child that dies before answering gives end
  // of file here instead of a read that never returns.
  close(result_pipe[1]);
  Outcome o;
  if (read(result_pipe[0], &o.result, sizeof o.result) != sizeof o.result) o.result = -2;
  close(result_pipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  o.output = tmp.Read("out");
  return o;
}

// With sh -c, the first string of `more` becomes $0 and the following ones $1, $2 and so on.
int RunSh(const std::string& script, const std::vector<std::string>& more = {},
          const std::vector<std::string>& env = {}) {
  auto runner = MakeLinuxRunner(nullptr);
  std::vector<std::string> args = {"-c", script};
  args.insert(args.end(), more.begin(), more.end());
  return runner->Run("/bin/sh", args, env);
}

TEST(LinuxRunnerTest, AnswersTheExitStatus) {
  struct Case {
    const char* script;
    int status;
  };
  // A child killed by a signal is answered as 128 plus the signal number: SIGTERM is 15, so the
  // last case expects 143.
  const Case cases[] = {
      {"exit 0", 0},
      {"exit 3", 3},
      {"exit 255", 255},
      {"kill -TERM $$", 128 + SIGTERM},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Detached([&] { return RunSh(c.script); }).result, c.status) << c.script;
  }
}

TEST(LinuxRunnerTest, ArgumentsPassAsTheyAreWithoutAShell) {
  const Outcome o = Detached([] {
    // The leading "sh" only fills $0, so the loop starts at "a b". Had a shell come between, it
    // would have split that word, expanded * and $HOME, lost the empty string and run ls.
    return RunSh("for a; do printf '[%s]\\n' \"$a\"; done", {"sh", "a b", "*", "$HOME", "", "'q'", ";ls"});
  });
  EXPECT_EQ(o.result, 0);
  EXPECT_EQ(o.output, "[a b]\n[*]\n[$HOME]\n[]\n['q']\n[;ls]\n");
}

TEST(LinuxRunnerTest, ExtraEnvironmentIsAddedOrReplaces) {
  // Set before the fork, so the detached process inherits both values and the runner finds them in
  // its own environment.
  setenv("VORN_TEST_KEPT", "kept", 1);
  setenv("VORN_TEST_SWAP", "old", 1);
  const Outcome o = Detached([] {
    auto runner = MakeLinuxRunner(nullptr);
    return runner->Run("/usr/bin/env", {}, {"VORN_TEST_NEW=new value", "VORN_TEST_SWAP=new", "NOEQUALS"});
  });
  unsetenv("VORN_TEST_KEPT");
  unsetenv("VORN_TEST_SWAP");
  EXPECT_EQ(o.result, 0);
  EXPECT_NE(o.output.find("\nVORN_TEST_NEW=new value\n"), std::string::npos) << o.output;
  EXPECT_NE(o.output.find("VORN_TEST_KEPT=kept\n"), std::string::npos);
  EXPECT_NE(o.output.find("VORN_TEST_SWAP=new\n"), std::string::npos);
  // The old entry must be gone, not merely followed by the new one, since env prints duplicates
  // too.
  EXPECT_EQ(o.output.find("VORN_TEST_SWAP=old"), std::string::npos);
  EXPECT_EQ(o.output.find("NOEQUALS"), std::string::npos);
  EXPECT_NE(o.output.find("PATH="), std::string::npos);
}

TEST(LinuxRunnerTest, ABareNameIsSearchedOnPath) {
  const Outcome o = Detached([] {
    auto runner = MakeLinuxRunner(nullptr);
    return runner->Run("env", {}, {"VORN_TEST_FOUND=yes"});
  });
  EXPECT_EQ(o.result, 0);
  EXPECT_NE(o.output.find("VORN_TEST_FOUND=yes"), std::string::npos);
}

class RunnerFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* d = std::getenv("VORN_DRIVE_D");
    // An empty saved_ means the variable was not set, and TearDown then unsets it again.
    if (d) saved_ = d;
    setenv("VORN_DRIVE_D", tmp_.path().c_str(), 1);
  }
  void TearDown() override {
    if (saved_) setenv("VORN_DRIVE_D", saved_->c_str(), 1);
    else unsetenv("VORN_DRIVE_D");
  }
  void Script(const std::string& name, const std::string& body, mode_t mode = 0755) {
    tmp_.Write(name, body);
    // chmod sets the exact mode, whatever the file was created with and whatever the umask is.
    chmod(tmp_.File(name).c_str(), mode);
  }
  test::TempDir tmp_;
  std::optional<std::string> saved_;
};

TEST_F(RunnerFilesTest, ADosPathIsResolvedThroughTheDriveMapping) {
  Script("Bin/Hello.Sh", "#!/bin/sh\necho \"$0 $1\"\nexit 7\n");
  const Outcome o = Detached([] {
    auto runner = MakeLinuxRunner(nullptr);
    // The path differs from the file in case as well as in separators. The script prints its $0,
    // which shows that it was started under the name as spelled on disk.
    return runner->Run("D:\\BIN\\HELLO.SH", {"arg"}, {});
  });
  EXPECT_EQ(o.result, 7);
  EXPECT_EQ(o.output, tmp_.File("Bin/Hello.Sh") + " arg\n");
}

TEST_F(RunnerFilesTest, AProgramThatCannotStartIsMinusOne) {
  Script("Bin/plain.txt", "#!/bin/sh\nexit 0\n", 0644);      // not executable
  Script("Bin/garbage", std::string("\x01\x02\x03\x04", 4));  // no known format
  test::NullDisplay display;
  auto runner = MakeLinuxRunner(&display);
  // These four fail while the program is being looked up; the last of them names a directory.
  EXPECT_EQ(runner->Run("vorn-no-such-program", {}, {}), -1);
  EXPECT_EQ(runner->Run("D:\\NODIR\\PROG.EXE", {}, {}), -1);
  EXPECT_EQ(runner->Run("D:\\BIN\\MISSING", {}, {}), -1);
  EXPECT_EQ(runner->Run("D:\\BIN", {}, {}), -1);
  EXPECT_EQ(display.suspends, 0);  // nothing was found to run
  // These two files exist, so the display is suspended before the start fails, and it has to be
  // resumed after each failure.
  EXPECT_EQ(runner->Run("D:\\BIN\\PLAIN.TXT", {}, {}), -1);
  EXPECT_EQ(runner->Run(tmp_.File("Bin/garbage"), {}, {}), -1);
  EXPECT_EQ(display.suspends, 2);
  EXPECT_EQ(display.resumes, 2);
}

// Records, at each call, whether the child has left its mark yet.
class WatchingDisplay : public Display {
 public:
  explicit WatchingDisplay(std::string mark) : mark_(std::move(mark)) {}
  void Refresh(bool) override {}
  void Suspend() override { calls += access(mark_.c_str(), F_OK) == 0 ? "S+" : "S-"; }
  void Resume() override { calls += access(mark_.c_str(), F_OK) == 0 ? "R+" : "R-"; }
  std::string calls;

 private:
  std::string mark_;
};

TEST_F(RunnerFilesTest, TheDisplayIsSuspendedAroundTheChild) {
  const std::string mark = tmp_.File("mark");
  WatchingDisplay display(mark);
  auto runner = MakeLinuxRunner(&display);
  EXPECT_EQ(runner->Run("/bin/sh", {"-c", ": > \"$1\"", "sh", mark}, {}), 0);
  // The mark is absent at Suspend and present at Resume, so the child ran wholly between the two
  // calls.
  EXPECT_EQ(display.calls, "S-R+");
}

TEST_F(RunnerFilesTest, OnlyInheritableDescriptorsReachTheChild) {
  DosFile file;
  ASSERT_EQ(file.Create(tmp_.File("open.dat")), 0);
  // dup leaves close-on-exec clear on the copy, so the same open file is reachable through one
  // descriptor that must not reach the child and one that must.
  const int line = dup(file.fd());  // inheritable, as the caller's line is made
  ASSERT_GE(line, 0);
  // test exits with 0 if the descriptor is open in the child and with 1 if it is not.
  const std::string check = "test -e /proc/self/fd/$1";
  auto runner = MakeLinuxRunner(nullptr);
  EXPECT_EQ(runner->Run("/bin/sh", {"-c", check, "sh", std::to_string(file.fd())}, {}), 1);
  EXPECT_EQ(runner->Run("/bin/sh", {"-c", check, "sh", std::to_string(line)}, {}), 0);
  close(line);
}

// Counted in the forked process's own copy, so the test program's value stays 0.
volatile sig_atomic_t interrupts = 0;

TEST(LinuxRunnerTest, TheChildStartsWithDefaultSignalsAndTheDoorIgnoresCtrlC) {
  const Outcome o = Detached([] {
    // The door's own settings: a handler, ignored signals, a blocked one.
    struct sigaction handler {};
    handler.sa_handler = [](int) { interrupts = interrupts + 1; };
    sigemptyset(&handler.sa_mask);
    sigaction(SIGINT, &handler, nullptr);
    signal(SIGPIPE, SIG_IGN);
    signal(SIGUSR2, SIG_IGN);
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGUSR1);
    // Ignored and blocked signals survive exec, unlike handlers, so the runner has to reset them
    // for the child.
    sigprocmask(SIG_BLOCK, &block, nullptr);
    auto runner = MakeLinuxRunner(nullptr);
    int r = runner->Run("/bin/grep", {"-E", "^Sig(Blk|Ign)", "/proc/self/status"}, {});
    // Each step fails with its own number: 101 means grep matched nothing, 201 that the shell
    // exited with 1, 2 that the handler ran during the wait, 1 that it was not put back. An
    // unignored SIGQUIT would kill this process, and Detached would answer -2.
    if (r != 0) return 100 + r;
    // The child's Ctrl-C and Ctrl-\ reach the door too, which takes no notice.
    r = runner->Run("/bin/sh", {"-c", "kill -INT $PPID; kill -QUIT $PPID; exit 5"}, {});
    if (r != 5) return 200 + r;
    if (interrupts != 0) return 2;
    struct sigaction now {};
    sigaction(SIGINT, nullptr, &now);
    return now.sa_handler == handler.sa_handler ? 0 : 1;  // the door's handler is back
  });
  EXPECT_EQ(o.result, 0);
  // Each signal n is bit n-1 of a mask. On x86, SIGPIPE (13) and SIGUSR2 (12) left ignored would
  // show as 1800 in SigIgn, and SIGUSR1 (10) left blocked as 200 in SigBlk.
  EXPECT_EQ(o.output, "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");
}

TEST(LinuxRunnerTest, TheChildRunsOnTheDoorsTerminal) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string slave = ptsname(master);
  int result_pipe[2];
  ASSERT_EQ(pipe(result_pipe), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(master);
    close(result_pipe[0]);
    setsid();
    const int tty = open(slave.c_str(), O_RDWR);  // becomes the controlling terminal
    ioctl(tty, TIOCSCTTY, 0);
    // The door's own streams go elsewhere: the child must still get the terminal.
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    close(null);
    auto runner = MakeLinuxRunner(nullptr);
    // The child leads a process group of its own, which has the terminal's
    // foreground while it runs (fields 1, 5 and 8 of its stat); afterwards
    // the door has it again.
    const int r = runner->Run("/bin/sh",
                              {"-c",
                               "test -t 0 && test -t 1 && test -t 2 && echo all-on-tty; "
                               "read -r pid comm state ppid pgrp session tty tpgid rest < /proc/self/stat; "
                               "[ \"$pgrp\" = \"$pid\" ] && [ \"$tpgid\" = \"$pid\" ] && echo own-group"},
                              {});
    if (tcgetpgrp(tty) != getpgrp()) _exit(3);
    close(tty);
    if (write(result_pipe[1], &r, sizeof r) != sizeof r) _exit(2);
    _exit(0);
  }
  close(result_pipe[1]);
  std::string seen;
  int r = -2;
  // Read the terminal until the door has reported its result.
  for (;;) {
    pollfd fds[2] = {{master, POLLIN, 0}, {result_pipe[0], POLLIN, 0}};
    if (poll(fds, 2, 10000) <= 0) break;
    char buf[256];
    if (fds[0].revents & POLLIN) {
      const ssize_t n = read(master, buf, sizeof buf);
      if (n > 0) seen.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (fds[1].revents & (POLLIN | POLLHUP)) {
      if (read(result_pipe[0], &r, sizeof r) != sizeof r) r = -3;
      break;
    }
  }
  close(result_pipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  EXPECT_EQ(r, 0);
  EXPECT_NE(seen.find("all-on-tty"), std::string::npos) << seen;
  EXPECT_NE(seen.find("own-group"), std::string::npos) << seen;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the door did not get its terminal back";
}

// True when process `pid` has ended (gone, or a zombie nobody reaped yet).
bool Ended(pid_t pid) {
  const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
  const int fd = open(stat.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;
  char buf[512] = {};
  const ssize_t n = read(fd, buf, sizeof buf - 1);
  close(fd);
  const char* paren = n > 0 ? std::strrchr(buf, ')') : nullptr;
  return paren == nullptr || paren[2] == 'Z';
}

// SIGTERM or SIGHUP to the door while a child runs: the signal goes on to
// the child's process group (a program it left in the background too); a
// group that does not end of itself within the bound is killed; the wait
// ends, and the door can end in order.
TEST(LinuxRunnerTest, ARequestToEndReachesTheChildsGroupAndTheWaitEnds) {
  struct Case {
    const char* what;
    const char* script;
    int result;
    bool bounded;  // ends only when the group is killed
  };
  const Case cases[] = {
      {"SIGTERM, the child ends on it", "sleep 30 & echo $! > bg; kill -TERM $PPID; wait", 128 + SIGTERM, false},
      {"SIGHUP, the child ends on it", "sleep 30 & echo $! > bg; kill -HUP $PPID; wait", 128 + SIGHUP, false},
      {"SIGTERM, the child ignores it", "trap '' TERM; sleep 30 & echo $! > bg; kill -TERM $PPID; wait",
       128 + SIGKILL, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    const std::string script = std::string("cd ") + dir.path() + " || exit 9; " + c.script;
    const auto started = std::chrono::steady_clock::now();
    const Outcome o = Detached([&script] {
      InstallSignalHandlers();
      ResetSignalFlags();
      auto runner = MakeLinuxRunner(nullptr);
      return runner->Run("/bin/sh", {"-c", script}, {});
    });
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(o.result, c.result) << o.output;
    EXPECT_LT(ms, c.bounded ? 10000 : 2500);
    if (c.bounded) {
      EXPECT_GE(ms, 2500) << "killed before the child had its while";
    }
    const pid_t background = static_cast<pid_t>(std::atoi(dir.Read("bg").c_str()));
    ASSERT_GT(background, 0);
    for (int i = 0; i < 200 && !Ended(background); ++i) usleep(10000);
    EXPECT_TRUE(Ended(background)) << "the child's background program runs on";
  }
}

}  // namespace
}  // namespace vorn
