// Signals: faults become run-time errors that unwind to the caller, SIGHUP
// and SIGTERM become requests, SIGPIPE does no harm, and a process killed by
// a signal it does not handle still gives the terminal back.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "platform/ending.h"
#include "platform/linux_devices.h"
#include "platform/signals.h"
#include "platform/tty_keyboard.h"
#include "platform/tty_terminal.h"
#include "pty_pair.h"

namespace vorn {
namespace {

class SignalsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallSignalHandlers();
    ResetSignalFlags();
  }
  void TearDown() override { ResetSignalFlags(); }

  template <typename F>
  static DoorEnding EndingOf(F body) {
    try {
      body();
    } catch (const DoorEnding& e) {
      return e;
    }
    ADD_FAILURE() << "no ending";
    return {};
  }
};

// Volatile throughout, so the optimiser keeps the faulting instruction.
__attribute__((noinline)) void WriteThroughNull() {
  volatile int* volatile p = nullptr;
  *p = 42;
}

volatile int g_quotient = 0;

// raise() is declared not to throw, so around a direct call the optimiser
// drops the path the ending unwinds by; a call through a plain pointer keeps it.
__attribute__((noinline)) void Raise(int sig) {
  int (*volatile fn)(int) = &raise;
  fn(sig);
}

__attribute__((noinline)) void DivideByZero() {
  volatile int zero = 0;
  volatile int seven = 7;
  g_quotient = seven / zero;
}

TEST_F(SignalsTest, NullPointerWriteIsRunTimeError216) {
  const DoorEnding e = EndingOf([] { WriteThroughNull(); });
  EXPECT_EQ(e.error_number, 216);
  EXPECT_EQ(e.exit_code, 216);
  // The location is the faulting instruction in this program.
  const std::uintptr_t where = (std::uintptr_t{e.segment} << 16) | e.offset;
  std::uint16_t seg = 0, off = 0;
  CodeLocation(reinterpret_cast<std::uintptr_t>(&WriteThroughNull), seg, off);
  const std::uintptr_t function = (std::uintptr_t{seg} << 16) | off;
  EXPECT_GE(where, function);
  EXPECT_LT(where, function + 1024);  // within the function, instrumented or not
}

TEST_F(SignalsTest, FaultsKeepWorkingAfterTheFirst) {
  // The handler never returns; the signal must not stay blocked.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(EndingOf([] { WriteThroughNull(); }).error_number, 216);
}

TEST_F(SignalsTest, IntegerDivisionByZeroIsRunTimeError200) {
#if defined(__x86_64__) || defined(__i386__)
  const DoorEnding e = EndingOf([] { DivideByZero(); });
  EXPECT_EQ(e.error_number, 200);
  EXPECT_EQ(e.exit_code, 200);
#else
  GTEST_SKIP() << "integer division by zero does not trap on this processor";
#endif
}

TEST_F(SignalsTest, RaisedFaultSignalsAreRunTimeErrors) {
  EXPECT_EQ(EndingOf([] { Raise(SIGBUS); }).error_number, 216);
  EXPECT_EQ(EndingOf([] { Raise(SIGILL); }).error_number, 216);
  EXPECT_EQ(EndingOf([] { Raise(SIGFPE); }).error_number, 200);
}

TEST_F(SignalsTest, HangupAndTerminateAreRequests) {
  EXPECT_FALSE(HangupSignalled());
  EXPECT_FALSE(TerminateSignalled());
  raise(SIGHUP);
  EXPECT_TRUE(HangupSignalled());
  EXPECT_FALSE(TerminateSignalled());
  raise(SIGTERM);
  EXPECT_TRUE(TerminateSignalled());
  // They stay raised until the program has ended.
  EXPECT_TRUE(HangupSignalled());
  ResetSignalFlags();
  EXPECT_FALSE(HangupSignalled());
  EXPECT_FALSE(TerminateSignalled());
}

TEST_F(SignalsTest, WritingToADroppedConnectionIsAnError) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  close(sv[1]);
  errno = 0;
  EXPECT_EQ(write(sv[0], "x", 1), -1);
  EXPECT_EQ(errno, EPIPE);
  close(sv[0]);
}

TEST_F(SignalsTest, ChildProgramsDoNotInheritAnIgnoredSigpipe) {
  FILE* p = popen("grep SigIgn /proc/self/status", "r");
  ASSERT_NE(p, nullptr);
  char line[128] = {};
  ASSERT_NE(fgets(line, sizeof line, p), nullptr);
  pclose(p);
  const unsigned long long ignored = std::stoull(std::string(line).substr(7), nullptr, 16);
  EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u);
}

TEST_F(SignalsTest, ReadKeyEndsTheProgramOnATerminateRequest) {
  test::PtyPair pty;
  auto term = pty.Terminal();
  ASSERT_TRUE(TakeTerminal(*term));
  TtyKeyboard kb(term);
  raise(SIGTERM);
  const DoorEnding e = EndingOf([&] { kb.ReadKey(); });
  EXPECT_EQ(e.exit_code, 0);
  EXPECT_EQ(e.error_number, 0);
  GiveBackTerminal(*term);
}

// In a child: takes the terminal, then dies from `sig`. Answers how the
// child ended.
int DieWithTerminalTaken(test::PtyPair& pty, int sig) {
  const pid_t pid = fork();
  if (pid == 0) {
    InstallSignalHandlers();
    auto term = pty.Terminal();
    if (!TakeTerminal(*term)) _exit(99);
    if (sig == SIGABRT) std::abort();
    raise(sig);
    _exit(98);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

TEST_F(SignalsTest, AnUnhandledSignalGivesTheTerminalBack) {
  for (int sig : {SIGABRT, SIGQUIT, SIGINT, SIGUSR1}) {
    test::PtyPair pty;
    const int status = DieWithTerminalTaken(pty, sig);
    ASSERT_TRUE(WIFSIGNALED(status)) << sig << " status " << status;
    EXPECT_EQ(WTERMSIG(status), sig);  // it still dies from that signal
    termios now{};
    tcgetattr(pty.slave(), &now);
    EXPECT_TRUE(test::SameModes(now, pty.original())) << sig;
    const std::string out = pty.Drain();
    const std::size_t taken = out.find("\x1b[?1049h");
    const std::size_t given = out.find("\x1b[?1049l");
    EXPECT_NE(taken, std::string::npos) << sig;
    EXPECT_NE(given, std::string::npos) << sig;
    EXPECT_GT(given, taken) << sig;
  }
}

TEST(TtyTerminalEnding, AnExitWithTheTerminalTakenGivesItBack) {
  test::PtyPair pty;
  std::fflush(nullptr);  // the child's exit flushes what it inherited
  const pid_t pid = fork();
  if (pid == 0) {
    auto* term = new std::shared_ptr<TtyTerminal>(pty.Terminal());  // never destroyed
    if (!TakeTerminal(**term)) _exit(99);
    std::exit(3);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  termios now{};
  tcgetattr(pty.slave(), &now);
  EXPECT_TRUE(test::SameModes(now, pty.original()));
  EXPECT_NE(pty.Drain().find("\x1b[?1049l"), std::string::npos);
}

TEST(TtyTerminalEnding, AForkedChildLeavesItsParentsTerminalAlone) {
  test::PtyPair pty;
  auto term = pty.Terminal();
  ASSERT_TRUE(TakeTerminal(*term));
  pty.Drain();
  const pid_t pid = fork();
  if (pid == 0) {
    // A child whose program could not start, ending every way it might.
    InstallSignalHandlers();
    GiveBackTerminal(*term);
    raise(SIGUSR2);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGUSR2);
  termios now{};
  tcgetattr(pty.slave(), &now);
  EXPECT_EQ(now.c_lflag & (ICANON | ECHO | ISIG), 0u);  // still the door's raw mode
  EXPECT_EQ(pty.Drain(), "");
  GiveBackTerminal(*term);
  tcgetattr(pty.slave(), &now);
  EXPECT_TRUE(test::SameModes(now, pty.original()));
}

TEST(TtyConsole, OpensTheControllingTerminal) {
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // A new session on the pseudo-terminal: it is this process's /dev/tty.
    TtyConsole c = OpenTtyConsole();
    if (!c.display || !c.keyboard) _exit(2);
    if (c.keyboard->WaitFd() < 0) _exit(3);
    c.display->Refresh(true);
    c.display.reset();  // gives the terminal back
    _exit(0);
  }
  std::string out;
  char buf[4096];
  for (;;) {
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;  // the child has gone
    out.append(buf, static_cast<std::size_t>(n));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(out.find("\x1b[?1049h"), std::string::npos);
  EXPECT_NE(out.find("\x1b[?1049l"), std::string::npos);
}

TEST(TtyConsole, NoTerminalGivesNoDevices) {
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setsid();  // no controlling terminal
    TtyConsole c = OpenTtyConsole();
    _exit(c.display || c.keyboard ? 1 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(TtyConsole, NullDevices) {
  auto kb = MakeNullKeyboard();
  auto display = MakeNullDisplay();
  EXPECT_FALSE(kb->KeyWaiting());
  EXPECT_EQ(kb->ShiftFlags(), 0);
  EXPECT_EQ(kb->WaitFd(), -1);
  display->Refresh(true);
  display->Suspend();
  display->Resume();
  // Waiting for a key that can never come ends the program in order.
  try {
    kb->ReadKey();
    FAIL();
  } catch (const DoorEnding& e) {
    EXPECT_EQ(e.exit_code, 0);
  }
}

}  // namespace
}  // namespace vorn
