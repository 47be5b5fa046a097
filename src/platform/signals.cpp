#include "platform/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>

#include "platform/ending.h"

namespace vorn {

namespace {

volatile std::sig_atomic_t g_hangup = 0;
volatile std::sig_atomic_t g_terminate = 0;
volatile std::sig_atomic_t g_resized = 0;
volatile std::sig_atomic_t g_continued = 0;
SignalRestorer volatile g_restorer = nullptr;
FaultHook volatile g_fault_hook = nullptr;
volatile std::sig_atomic_t g_fault_depth = 0;

// The self-pipe of the idle wait: every signal the door acts on writes a
// byte, so that one arriving between the wait's look at the flags and its
// sleep still ends the sleep.
int g_wake_pipe[2] = {-1, -1};

void WakeTheWait() {
  if (g_wake_pipe[1] < 0) return;
  const int saved = errno;
  const char byte = 0;
  // A full pipe already wakes the wait: the byte is not needed.
  ssize_t ignored = write(g_wake_pipe[1], &byte, 1);
  (void)ignored;
  errno = saved;
}

void OpenWakePipe() {
  if (g_wake_pipe[0] >= 0) return;
  if (pipe2(g_wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) g_wake_pipe[0] = g_wake_pipe[1] = -1;
}

void OnHangup(int) {
  g_hangup = 1;
  WakeTheWait();
}
void OnTerminate(int) {
  g_terminate = 1;
  WakeTheWait();
}
void OnResize(int) {
  g_resized = 1;
  WakeTheWait();
}
void OnChild(int) { WakeTheWait(); }
void OnContinue(int) {
  g_continued = 1;
  WakeTheWait();
}
// A write to a caller who has gone must fail with EPIPE, not kill the door.
// An empty handler rather than SIG_IGN: an ignored signal stays ignored in
// the programs the door starts, a handler does not survive exec.
void OnPipe(int) {}

std::uintptr_t FaultingInstruction(void* context) {
  const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
  return static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
  return static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_EIP]);
#elif defined(__aarch64__)
  return static_cast<std::uintptr_t>(uc->uc_mcontext.pc);
#else
  (void)uc;
  return 0;
#endif
}

// A fault becomes the run-time error of the DOS run time (216, 200 for a
// division by zero), ended right here on the handler's own stack: a stack
// overflow leaves no room on the program's stack for anything, and after a
// fault nothing the program was in the middle of can be trusted (the heap, a
// half-done output, a lock held). The door's fault hook does only what is
// safe in a signal handler (the caller's record written back, the log line,
// the activity file removed); then the terminal is given back and the
// process ends with the error's number as its exit code. A fault inside that
// ending skips what faulted and goes on to the end.
void OnFault(int sig, siginfo_t*, void* context) {
  const int number = sig == SIGFPE ? 200 : 216;
  const int depth = g_fault_depth;
  g_fault_depth = depth + 1;
  if (depth == 0) {
    const FaultHook hook = g_fault_hook;
    if (hook != nullptr) {
      std::uint16_t segment = 0, offset = 0;
      CodeLocationFromSignal(FaultingInstruction(context), segment, offset);
      hook(number, segment, offset);
    }
  }
  if (depth <= 1) {
    const SignalRestorer restorer = g_restorer;
    if (restorer != nullptr) restorer();
  }
  _exit(number);
}

// The stack fault signals are handled on. Static: it must exist when the
// heap cannot be trusted, and be there before the first fault.
alignas(64) char g_fault_stack[64 * 1024];

void InstallFaultHandlers() {
  stack_t st{};
  st.ss_sp = g_fault_stack;
  st.ss_size = sizeof g_fault_stack;
  st.ss_flags = 0;
  sigaltstack(&st, nullptr);
  PrepareCodeLocations();
  struct sigaction fault {};
  fault.sa_sigaction = OnFault;
  sigemptyset(&fault.sa_mask);
  // SA_NODEFER: a fault inside the ending reaches the handler again, which
  // then skips to the end, instead of the kernel killing the process.
  fault.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
  for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) sigaction(sig, &fault, nullptr);
}

// A signal the door does not handle: put the terminal back, then die from
// the signal as if no handler had been there (SA_RESETHAND restored the
// default action, SA_NODEFER lets the raise through at once).
void OnFatal(int sig) {
  const SignalRestorer restorer = g_restorer;
  if (restorer != nullptr) restorer();
  raise(sig);
}

void Install(int sig, void (*handler)(int), int flags) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  sigaction(sig, &sa, nullptr);
}

}  // namespace

void InstallSignalHandlers() {
  OpenWakePipe();
  Install(SIGHUP, OnHangup, SA_RESTART);
  Install(SIGTERM, OnTerminate, SA_RESTART);
  Install(SIGPIPE, OnPipe, SA_RESTART);

  InstallFaultHandlers();

  // Signals that end the process by default and that the door leaves to
  // their default: only the terminal is put back first. A signal already
  // ignored (nohup) stays ignored: each handler goes in taking the old
  // action out, and an ignored one is put back; meanwhile the signals wait
  // blocked, and one that came for an ignored signal goes with the ignoring.
  constexpr int kFatal[] = {SIGINT, SIGQUIT, SIGABRT, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGSYS};
  sigset_t fatal, mask;
  sigemptyset(&fatal);
  for (int sig : kFatal) sigaddset(&fatal, sig);
  sigprocmask(SIG_BLOCK, &fatal, &mask);
  struct sigaction on_fatal {};
  on_fatal.sa_handler = OnFatal;
  sigemptyset(&on_fatal.sa_mask);
  on_fatal.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (int sig : kFatal) {
    struct sigaction old {};
    if (sigaction(sig, &on_fatal, &old) == 0 && old.sa_handler == SIG_IGN) sigaction(sig, &old, nullptr);
  }
  sigprocmask(SIG_SETMASK, &mask, nullptr);
  WatchWindowSize();
}

bool HangupSignalled() { return g_hangup != 0; }
bool TerminateSignalled() { return g_terminate != 0; }

bool EndingSignalled() { return g_hangup != 0 || g_terminate != 0; }

int SignalWakeFd() { return g_wake_pipe[0]; }

void TakeSignalWake() {
  if (g_wake_pipe[0] < 0) return;
  char buf[64];
  while (read(g_wake_pipe[0], buf, sizeof buf) > 0) {
  }
}

void ResetSignalFlags() {
  g_hangup = 0;
  g_terminate = 0;
  TakeSignalWake();
}

void SetSignalRestorer(SignalRestorer restorer) { g_restorer = restorer; }

void SetFaultHook(FaultHook hook) { g_fault_hook = hook; }

void WatchWindowSize() {
  OpenWakePipe();
  Install(SIGWINCH, OnResize, SA_RESTART);
}

void WatchChildren(bool on) {
  OpenWakePipe();
  // Not SA_NOCLDSTOP: a child that stops wakes the wait too.
  if (on) {
    Install(SIGCHLD, OnChild, SA_RESTART);
  } else {
    Install(SIGCHLD, SIG_DFL, 0);
  }
}

void WatchContinue() {
  OpenWakePipe();
  Install(SIGCONT, OnContinue, SA_RESTART);
}

bool TakeContinued() {
  if (g_continued == 0) return false;
  g_continued = 0;
  return true;
}

bool TakeWindowResized() {
  if (g_resized == 0) return false;
  g_resized = 0;
  return true;
}

long LocalUtcOffset() {
  const time_t now = time(nullptr);
  tm local{};
  return localtime_r(&now, &local) != nullptr ? local.tm_gmtoff : 0;
}

LocalDateTime LocalTimeInHandler(long utc_offset) {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  const long long local = static_cast<long long>(ts.tv_sec) + utc_offset;
  long long days = local / 86400;
  long long secs = local % 86400;
  if (secs < 0) {
    secs += 86400;
    --days;
  }
  // Days since 1970 to a civil date (Howard Hinnant's algorithm).
  const long long z = days + 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  LocalDateTime t;
  t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2 ? 1 : 0));
  t.day_of_week = static_cast<int>(((days % 7) + 11) % 7);  // 1 January 1970 was a Thursday
  t.hour = static_cast<int>(secs / 3600);
  t.minute = static_cast<int>(secs / 60 % 60);
  t.second = static_cast<int>(secs % 60);
  t.hundredths = static_cast<int>(ts.tv_nsec / 10000000);
  return t;
}

}  // namespace vorn
