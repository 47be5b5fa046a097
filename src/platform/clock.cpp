// The Linux clock: BIOS ticks and the date from the local time, plain delays
// and the idle wait on the key and link descriptors.
#include "platform/clock.h"

#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>

#include "platform/platform.h"
#include "platform/signals.h"

namespace vorn {
namespace {

class LinuxClock : public Clock {
 public:
  ~LinuxClock() override {
    if (timer_ >= 0) close(timer_);
  }

  std::uint32_t Ticks() override {
    // On the per-byte poll path of output (the call monitor runs in every
    // poll): the precise clock is read at most once per step of the coarse
    // one (a millisecond or a few, read without a system call or the time
    // stamp counter), and always after a wait, so that a wait that ends at
    // the start of a tick sees that tick.
    timespec coarse;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &coarse);
    if (ticks_valid_ && coarse.tv_nsec == coarse_.tv_nsec && coarse.tv_sec == coarse_.tv_sec) {
      return ticks_;
    }
    coarse_ = coarse;
    ticks_valid_ = true;
    ticks_ = static_cast<std::uint32_t>(TickOfMs(MicrosSinceMidnight() / 1000));
    return ticks_;
  }

  std::uint64_t ElapsedMs() override {
    // The coarse clock (a millisecond or a few): the monitor compares it with
    // the wall clock's ticks, 55 ms each, at every poll.
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000 + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000;
  }

  LocalDateTime Now() override {
    timespec ts;
    const std::tm& tm = Local(ts);
    LocalDateTime now;
    now.year = tm.tm_year + 1900;
    now.month = tm.tm_mon + 1;
    now.day = tm.tm_mday;
    now.day_of_week = tm.tm_wday;
    now.hour = tm.tm_hour;
    now.minute = tm.tm_min;
    now.second = tm.tm_sec;
    now.hundredths = static_cast<int>(ts.tv_nsec / 10000000);
    return now;
  }

  void Delay(unsigned ms) override {
    timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
    ticks_valid_ = false;
  }

  void WaitForInput(const WaitSet& fds, const WakeTime& until) override {
    ticks_valid_ = false;
    const std::uint64_t wait_us = MicrosUntil(until, MicrosSinceMidnight());
    if (wait_us == 0) return;
    // A hang-up or a request to end that came before this wait (its wake-up
    // taken by an earlier one) ends it as one that comes during it does.
    if (EndingSignalled()) return;
    pollfd set[6];
    nfds_t n = 0;
    if (fds.key_fd >= 0) set[n++] = {fds.key_fd, POLLIN, 0};
    if (fds.link_fd >= 0) set[n++] = {fds.link_fd, POLLIN, 0};
    if (fds.link_hangup_fd >= 0) set[n++] = {fds.link_hangup_fd, POLLRDHUP, 0};
    if (fds.link_write_fd >= 0) set[n++] = {fds.link_write_fd, POLLOUT, 0};
    const nfds_t signal_at = n;
    if (SignalWakeFd() >= 0) set[n++] = {SignalWakeFd(), POLLIN, 0};
    // poll's own time-out may end up to a thousandth of its length late (a
    // minute's wait by as much as 60 ms); a timer descriptor keeps the
    // deadline to the microsecond. Arming it again forgets an earlier
    // expiry, so it never wakes a later wait early.
    int timeout = -1;
    if (Timer() >= 0) {
      itimerspec due{};
      due.it_value.tv_sec = static_cast<time_t>(wait_us / 1000000);
      due.it_value.tv_nsec = static_cast<long>(wait_us % 1000000) * 1000;
      if (timerfd_settime(timer_, 0, &due, nullptr) == 0) {
        set[n++] = {timer_, POLLIN, 0};
      } else {
        timeout = static_cast<int>((wait_us + 999) / 1000);
      }
    } else {
      timeout = static_cast<int>((wait_us + 999) / 1000);
    }
    // A signal that interrupts the wait ends it, as any other wake-up.
    if (poll(set, n, timeout) > 0 && signal_at < n && set[signal_at].fd == SignalWakeFd() &&
        (set[signal_at].revents & POLLIN)) {
      TakeSignalWake();
    }
  }

 private:
  int Timer() {
    if (timer_ < 0 && !timer_failed_) {
      timer_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
      timer_failed_ = timer_ < 0;
    }
    return timer_;
  }

  // The local time of day to the microsecond.
  std::uint64_t MicrosSinceMidnight() {
    timespec ts;
    const std::tm& tm = Local(ts);
    const std::uint64_t s =
        (static_cast<std::uint64_t>(tm.tm_hour) * 60 + static_cast<std::uint64_t>(tm.tm_min)) * 60 +
        static_cast<std::uint64_t>(tm.tm_sec);
    return s * 1000000 + static_cast<std::uint64_t>(ts.tv_nsec) / 1000;
  }

  // The local time now. The broken-down time is worked out once a second.
  const std::tm& Local(timespec& ts) {
    clock_gettime(CLOCK_REALTIME, &ts);
    if (!have_ || ts.tv_sec != second_) {
      localtime_r(&ts.tv_sec, &tm_);
      second_ = ts.tv_sec;
      have_ = true;
    }
    return tm_;
  }

  bool have_ = false;
  time_t second_ = 0;
  std::tm tm_{};
  bool ticks_valid_ = false;
  timespec coarse_{};
  std::uint32_t ticks_ = 0;
  int timer_ = -1;
  bool timer_failed_ = false;
};

}  // namespace

std::unique_ptr<Clock> MakeLinuxClock() { return std::make_unique<LinuxClock>(); }

}  // namespace vorn
