#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/signals.h"

namespace vorn {
namespace {

using Steady = std::chrono::steady_clock;

long ElapsedMs(Steady::time_point since) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - since).count());
}

// Run again under faketime with VORN_CLOCK_PROBE set, this test program
// prints what the clock reads and ends before any test runs.
[[maybe_unused]] const bool kProbe = [] {
  if (std::getenv("VORN_CLOCK_PROBE") == nullptr) return false;
  auto clock = MakeLinuxClock();
  const std::uint32_t ticks = clock->Ticks();
  const LocalDateTime n = clock->Now();
  std::printf("%u %d %d %d %d %d %d %d %d\n", ticks, n.year, n.month, n.day, n.day_of_week, n.hour,
              n.minute, n.second, n.hundredths);
  std::fflush(stdout);
  _exit(0);
}();

struct Reading {
  unsigned ticks = 0;
  LocalDateTime now;
};

bool HaveFaketime() { return system("command -v faketime >/dev/null 2>&1") == 0; }

// The clock's reading with the local time frozen at `when` in time zone `tz`.
Reading ReadAt(const char* tz, const char* when) {
  const std::string self = ProgramPath();
  int out[2];
  EXPECT_EQ(pipe(out), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    setenv("VORN_CLOCK_PROBE", "1", 1);
    setenv("TZ", tz, 1);
    // A sanitizer build would refuse libfaketime loaded ahead of its runtime.
    setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
    execlp("faketime", "faketime", "-f", when, self.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  std::string text;
  char buf[256];
  ssize_t n;
  while ((n = read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << when;
  Reading r;
  LocalDateTime& d = r.now;
  EXPECT_EQ(std::sscanf(text.c_str(), "%u %d %d %d %d %d %d %d %d", &r.ticks, &d.year, &d.month,
                        &d.day, &d.day_of_week, &d.hour, &d.minute, &d.second, &d.hundredths),
            9)
      << "probe printed: " << text;
  return r;
}

TEST(LinuxClockTest, TicksCountFromLocalMidnightAt1092AMinute) {
  ASSERT_TRUE(HaveFaketime()) << "faketime is not installed (tools/install_deps.sh)";
  struct Case {
    const char* tz;
    const char* when;
    unsigned ticks;
  };
  const Case cases[] = {
      {"UTC", "2026-12-23 00:00:00", 0},
      {"UTC", "2026-12-22 00:01:00", 1092},
      {"UTC", "2026-12-22 12:00:00", 720 * 1092},
      {"UTC", "2026-12-22 12:00:30", 720 * 1092 + 546},
      {"UTC", "2026-12-22 12:01:00", 721 * 1092},
      {"UTC", "2026-12-22 00:00:01", 18},           // floor(1000 * 1092 / 60000)
      {"UTC", "2026-12-22 23:59:59", 1572461},      // floor(86399000 * 1092 / 60000)
      // The local time's own clock: in Berlin the hour from 02:00 is skipped
      // on the last Sunday of March, and the ticks follow the wall clock.
      {"Europe/Berlin", "2026-03-29 01:59:59", 131021},
      {"Europe/Berlin", "2026-03-29 03:30:00", 210 * 1092},
      {"America/New_York", "2026-12-22 08:00:00", 480 * 1092},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadAt(c.tz, c.when).ticks, c.ticks) << c.tz << " " << c.when;
  }
}

TEST(LinuxClockTest, NowIsTheLocalDateAndTime) {
  ASSERT_TRUE(HaveFaketime()) << "faketime is not installed (tools/install_deps.sh)";
  const Reading before = ReadAt("UTC", "2026-12-22 23:59:59");
  EXPECT_EQ(before.now.year, 2026);
  EXPECT_EQ(before.now.month, 12);
  EXPECT_EQ(before.now.day, 22);
  EXPECT_EQ(before.now.day_of_week, 2);  // a Tuesday
  EXPECT_EQ(before.now.hour, 23);
  EXPECT_EQ(before.now.minute, 59);
  EXPECT_EQ(before.now.second, 59);
  EXPECT_EQ(before.now.hundredths, 0);
  const Reading after = ReadAt("UTC", "2027-01-03 00:00:00");
  EXPECT_EQ(after.now.year, 2027);
  EXPECT_EQ(after.now.month, 1);
  EXPECT_EQ(after.now.day, 3);
  EXPECT_EQ(after.now.day_of_week, 0);  // a Sunday
}

TEST(LinuxClockTest, TicksAgreeWithTheTimeOfDay) {
  auto clock = MakeLinuxClock();
  for (int tries = 0; tries < 5; ++tries) {
    const std::uint32_t t1 = clock->Ticks();
    const LocalDateTime n = clock->Now();
    const std::uint32_t t2 = clock->Ticks();
    if (t2 < t1) continue;  // midnight passed in between
    const std::uint64_t ms = ((n.hour * 60ull + n.minute) * 60 + n.second) * 1000 + n.hundredths * 10ull;
    EXPECT_LE(t1, (ms + 9) * 1092 / 60000);
    EXPECT_GE(t2, ms * 1092 / 60000);
    return;
  }
  ADD_FAILURE() << "the clock ran backwards every time";
}

TEST(LinuxClockTest, WaitReturnsWhenADescriptorIsReady) {
  auto clock = MakeLinuxClock();
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  ASSERT_EQ(write(p[1], "k", 1), 1);
  const WaitSet ready[] = {
      {p[0], -1, -1, -1},   // a key
      {-1, p[0], -1, -1},   // a byte from the caller
      {-1, -1, -1, p[1]},   // room to send
  };
  for (const WaitSet& s : ready) {
    const auto start = Steady::now();
    WakeTime minute;
    minute.Within(60000000);
    clock->WaitForInput(s, minute);
    EXPECT_LT(ElapsedMs(start), 30000);
  }
  close(p[0]);
  close(p[1]);
}

TEST(LinuxClockTest, WaitWithNothingReadyWaitsItsTime) {
  auto clock = MakeLinuxClock();
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  WakeTime soon;
  soon.Within(30000);
  const auto start = Steady::now();
  clock->WaitForInput({p[0], -1, -1, -1}, soon);
  EXPECT_GE(ElapsedMs(start), 29);
  const auto start2 = Steady::now();
  clock->WaitForInput({}, soon);
  EXPECT_GE(ElapsedMs(start2), 29);
  close(p[0]);
  close(p[1]);
}

void OnAlarm(int) {}

TEST(LinuxClockTest, DelayLastsThroughSignals) {
  struct sigaction sa {}, old {};
  sa.sa_handler = OnAlarm;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no restart: nanosleep is interrupted
  ASSERT_EQ(sigaction(SIGALRM, &sa, &old), 0);
  itimerval every5ms{{0, 5000}, {0, 5000}};
  itimerval off{};
  setitimer(ITIMER_REAL, &every5ms, nullptr);
  auto clock = MakeLinuxClock();
  const auto start = Steady::now();
  clock->Delay(60);
  const long elapsed = ElapsedMs(start);
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &old, nullptr);
  EXPECT_GE(elapsed, 59);
}

// The deadline arithmetic of the waits: ticks since midnight, whole
// milliseconds as the tick count reads them.
TEST(WakeTimeTest, MicrosecondsUntilTheStartOfATick) {
  constexpr std::uint64_t kNoon = 12ull * 3600 * 1000 * 1000;  // in microseconds
  const std::uint32_t noon_tick = static_cast<std::uint32_t>(TickOfMs(kNoon / 1000));
  struct Case {
    const char* what;
    std::uint32_t ref, from, n;
    std::uint64_t now_us;
    std::uint64_t expected;
  } cases[] = {
      {"one tick on", noon_tick, noon_tick, 1, kNoon, TickStartMs(noon_tick + 1) * 1000 - kNoon},
      {"part of the tick gone already", noon_tick, noon_tick, 1, kNoon + 20000,
       TickStartMs(noon_tick + 1) * 1000 - kNoon - 20000},
      {"counted from an earlier tick", noon_tick, noon_tick - 3, 5, kNoon,
       TickStartMs(noon_tick + 2) * 1000 - kNoon},
      {"reached while the deadline was chosen", noon_tick, noon_tick - 5, 5, kNoon, 0},
      {"reached since", noon_tick, noon_tick, 1, TickStartMs(noon_tick + 1) * 1000, 0},
      {"a clock set back", noon_tick, noon_tick, 10, kNoon - 60000000, 0},
      {"across midnight", kTicksPerDay - 2, kTicksPerDay - 2, 3,
       TickStartMs(kTicksPerDay - 2) * 1000, TickStartMs(kTicksPerDay + 1) * 1000 -
                                                 TickStartMs(kTicksPerDay - 2) * 1000},
      {"never longer than five minutes", noon_tick, noon_tick, 20 * 1092, kNoon, kMaxWaitUs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WakeTime w(c.ref);
    w.AfterTicks(c.from, c.n);
    EXPECT_EQ(MicrosUntil(w, c.now_us), c.expected);
  }
  // The earlier of a tick and a time from now.
  WakeTime w(noon_tick);
  w.AfterTicks(noon_tick, 1);
  w.Within(1000);
  EXPECT_EQ(MicrosUntil(w, kNoon), 1000u);
  w.Within(kNoWake);
  EXPECT_EQ(MicrosUntil(w, kNoon), 1000u) << "a later limit changes nothing";
  EXPECT_EQ(MicrosUntil(WakeTime(noon_tick), kNoon), kMaxWaitUs) << "no deadline at all";
  // The midnight tick: the day's length in milliseconds.
  EXPECT_EQ(TickStartMs(kTicksPerDay), 24ull * 3600 * 1000);
}

// A wait that ends on a tick ends at its start, never before; the tick count
// read right after shows it.
TEST(LinuxClockTest, AWaitForATickEndsOnThatTick) {
  auto clock = MakeLinuxClock();
  for (int i = 0; i < 3; ++i) {
    const std::uint32_t now = clock->Ticks();
    WakeTime w(now);
    w.AfterTicks(now, 2);
    clock->WaitForInput({}, w);
    const std::uint32_t waited = TicksAhead(now, clock->Ticks());
    EXPECT_GE(waited, 2u);
    EXPECT_LT(waited, 20u) << "not a second late";
  }
}

// A request to end that arrives before the wait (between the look at the
// flags and the sleep) still ends it at once.
TEST(LinuxClockTest, ASignalBeforeTheWaitEndsIt) {
  InstallSignalHandlers();
  ResetSignalFlags();
  auto clock = MakeLinuxClock();
  raise(SIGTERM);
  WakeTime minute;
  minute.Within(60ull * 1000 * 1000);
  const auto start = Steady::now();
  clock->WaitForInput({}, minute);
  EXPECT_LT(ElapsedMs(start), 30000);
  EXPECT_TRUE(TerminateSignalled());
  // The wake-up is taken, but the request stands until the door acts on it:
  // every later wait ends at once too, however long it would be.
  const auto start2 = Steady::now();
  clock->WaitForInput({}, minute);
  EXPECT_LT(ElapsedMs(start2), 30000);
  // Once the request is dealt with, a wait sleeps its time again.
  ResetSignalFlags();
  WakeTime soon;
  soon.Within(20000);
  const auto start3 = Steady::now();
  clock->WaitForInput({}, soon);
  EXPECT_GE(ElapsedMs(start3), 19);
}

}  // namespace
}  // namespace vorn
