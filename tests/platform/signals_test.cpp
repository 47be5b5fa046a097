// Signals: faults end the program as run-time errors from their handler,
// SIGHUP and SIGTERM become requests, SIGPIPE does no harm, and a process killed by
// a signal it does not handle still gives the terminal back.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <string>

#include "platform/ending.h"
#include "platform/signals.h"
#include "platform/tty_console.h"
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

// The processor's own faults: volatile throughout, so the optimiser keeps
// the faulting instruction, and not checked by the sanitizers, which would
// stop the program before the processor could fault.
#define HARDWARE_FAULT __attribute__((noinline, no_sanitize("address", "undefined")))

HARDWARE_FAULT void WriteThroughNull() {
  volatile int* volatile p = nullptr;
  *p = 42;
}

volatile int g_quotient = 0;

// raise() through a plain pointer, so the call is not optimised around.
__attribute__((noinline)) void Raise(int sig) {
  int (*volatile fn)(int) = &raise;
  fn(sig);
}

HARDWARE_FAULT void DivideByZero() {
  volatile int zero = 0;
  volatile int seven = 7;
  g_quotient = seven / zero;
}

// Deeper and deeper until the stack is gone; the frames cannot be folded.
volatile int g_no_bottom = 1 << 30;
__attribute__((noinline)) int OverflowTheStack(int depth) {
  if (depth > g_no_bottom) return 0;
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  return OverflowTheStack(depth + 1) + frame[0];
}

// What the fault hook and the terminal restorer were given in the child.
struct FaultReport {
  int hook_calls = 0;
  int number = 0;
  std::uint16_t segment = 0, offset = 0;
  int restorer_calls = 0;
  int status = 0;  // how the child ended
};

int g_report_fd = -1;

void ReportingHook(int number, std::uint16_t segment, std::uint16_t offset) {
  const int words[4] = {1, number, segment, offset};
  ssize_t ignored = write(g_report_fd, words, sizeof words);
  (void)ignored;
}

void FaultingHook(int number, std::uint16_t segment, std::uint16_t offset) {
  ReportingHook(number, segment, offset);
  WriteThroughNull();  // the ending itself faults
}

void ReportingRestorer() {
  const int words[4] = {2, 0, 0, 0};
  ssize_t ignored = write(g_report_fd, words, sizeof words);
  (void)ignored;
}

// Runs `body` in a child with the door's handlers, `hook` as the fault hook
// and a terminal restorer; answers what they were called with and how the
// child ended.
template <typename F>
FaultReport FaultIn(F body, FaultHook hook = &ReportingHook) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    g_report_fd = fds[1];
    InstallSignalHandlers();
    SetFaultHook(hook);
    SetSignalRestorer(&ReportingRestorer);
    body();
    _exit(99);
  }
  close(fds[1]);
  FaultReport r;
  int words[4];
  while (read(fds[0], words, sizeof words) == static_cast<ssize_t>(sizeof words)) {
    if (words[0] == 1) {
      ++r.hook_calls;
      r.number = words[1];
      r.segment = static_cast<std::uint16_t>(words[2]);
      r.offset = static_cast<std::uint16_t>(words[3]);
    } else {
      ++r.restorer_calls;
    }
  }
  close(fds[0]);
  waitpid(pid, &r.status, 0);
  return r;
}

int ExitCode(const FaultReport& r) { return WIFEXITED(r.status) ? WEXITSTATUS(r.status) : -1; }

TEST_F(SignalsTest, ABadMemoryAccessEndsWithRunTimeError216) {
  const FaultReport r = FaultIn([] { WriteThroughNull(); });
  EXPECT_EQ(ExitCode(r), 216);
  EXPECT_EQ(r.hook_calls, 1);
  EXPECT_EQ(r.number, 216);
  EXPECT_EQ(r.restorer_calls, 1) << "the terminal is given back";
  // The location is the faulting instruction in this program.
  const std::uintptr_t where = (std::uintptr_t{r.segment} << 16) | r.offset;
  std::uint16_t seg = 0, off = 0;
  CodeLocation(reinterpret_cast<std::uintptr_t>(&WriteThroughNull), seg, off);
  const std::uintptr_t function = (std::uintptr_t{seg} << 16) | off;
  EXPECT_GE(where, function);
  EXPECT_LT(where, function + 1024);  // within the function, instrumented or not
}

TEST_F(SignalsTest, AStackOverflowIsTakenOnTheHandlersOwnStack) {
  const FaultReport r = FaultIn([] { OverflowTheStack(0); });
  EXPECT_EQ(ExitCode(r), 216);
  EXPECT_EQ(r.hook_calls, 1);
  EXPECT_EQ(r.restorer_calls, 1);
}

TEST_F(SignalsTest, IntegerDivisionByZeroIsRunTimeError200) {
#if defined(__x86_64__) || defined(__i386__)
  const FaultReport r = FaultIn([] { DivideByZero(); });
  EXPECT_EQ(ExitCode(r), 200);
  EXPECT_EQ(r.number, 200);
#else
  GTEST_SKIP() << "integer division by zero does not trap on this processor";
#endif
}

TEST_F(SignalsTest, RaisedFaultSignalsAreRunTimeErrors) {
  const struct {
    int sig, number;
  } cases[] = {{SIGSEGV, 216}, {SIGBUS, 216}, {SIGILL, 216}, {SIGFPE, 200}};
  for (const auto& c : cases) {
    const FaultReport r = FaultIn([&] { Raise(c.sig); });
    EXPECT_EQ(ExitCode(r), c.number) << c.sig;
    EXPECT_EQ(r.number, c.number) << c.sig;
  }
}

TEST_F(SignalsTest, AFaultInsideTheEndingStillEndsWithTheErrorAndTheTerminalBack) {
  const FaultReport r = FaultIn([] { WriteThroughNull(); }, &FaultingHook);
  EXPECT_EQ(ExitCode(r), 216);
  EXPECT_EQ(r.hook_calls, 1) << "the ending is not started again";
  EXPECT_EQ(r.restorer_calls, 1);
}

TEST_F(SignalsTest, WithoutAHookAFaultStillEndsWithItsNumber) {
  const FaultReport r = FaultIn([] { WriteThroughNull(); }, nullptr);
  EXPECT_EQ(ExitCode(r), 216);
  EXPECT_EQ(r.hook_calls, 0);
  EXPECT_EQ(r.restorer_calls, 1);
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

TEST_F(SignalsTest, ASignalIgnoredBeforeStaysIgnoredAndNoneIsLeftBlocked) {
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGUSR1, SIG_IGN);
    InstallSignalHandlers();
    struct sigaction usr1 {}, usr2 {};
    sigaction(SIGUSR1, nullptr, &usr1);
    sigaction(SIGUSR2, nullptr, &usr2);
    if (usr1.sa_handler != SIG_IGN) _exit(10);
    if (usr2.sa_handler == SIG_DFL || usr2.sa_handler == SIG_IGN) _exit(11);
    sigset_t blocked;
    sigprocmask(SIG_BLOCK, nullptr, &blocked);
    if (sigismember(&blocked, SIGUSR1) || sigismember(&blocked, SIGUSR2) || sigismember(&blocked, SIGINT)) {
      _exit(12);
    }
    raise(SIGUSR1);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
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

// The local time a fault ending writes, read without localtime: the same as
// localtime gives for the moment just before or just after it.
TEST(LocalTimeInHandlerTest, AgreesWithLocaltime) {
  const long offset = LocalUtcOffset();
  const time_t before = time(nullptr);
  const LocalDateTime t = LocalTimeInHandler(offset);
  const time_t after = time(nullptr);
  auto same = [&t](time_t when) {
    tm l{};
    localtime_r(&when, &l);
    return t.year == l.tm_year + 1900 && t.month == l.tm_mon + 1 && t.day == l.tm_mday &&
           t.day_of_week == l.tm_wday && t.hour == l.tm_hour && t.minute == l.tm_min &&
           t.second == l.tm_sec;
  };
  EXPECT_TRUE(same(before) || same(after))
      << t.year << "-" << t.month << "-" << t.day << " " << t.hour << ":" << t.minute << ":" << t.second
      << " (day " << t.day_of_week << ")";
  EXPECT_GE(t.hundredths, 0);
  EXPECT_LT(t.hundredths, 100);
}

}  // namespace
}  // namespace vorn
