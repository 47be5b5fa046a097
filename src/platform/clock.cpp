// The Linux clock: BIOS ticks and the date from the local time, plain delays
// and the idle wait on the key and link descriptors.
#include <poll.h>

#include <cerrno>
#include <cstdint>
#include <ctime>

#include "platform/linux_devices.h"

namespace vorn {
namespace {

constexpr std::uint64_t kTicksPerMinute = 1092;
constexpr std::uint64_t kMsPerMinute = 60000;

class LinuxClock : public Clock {
 public:
  std::uint32_t Ticks() override {
    timespec ts;
    const std::tm& tm = Local(ts);
    const std::uint64_t ms =
        ((static_cast<std::uint64_t>(tm.tm_hour) * 60 + tm.tm_min) * 60 + tm.tm_sec) * 1000 +
        static_cast<std::uint64_t>(ts.tv_nsec) / 1000000;
    return static_cast<std::uint32_t>(ms * kTicksPerMinute / kMsPerMinute);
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
  }

  void WaitForInput(unsigned max_ms, const WaitSet& fds) override {
    pollfd set[3];
    nfds_t n = 0;
    if (fds.key_fd >= 0) set[n++] = {fds.key_fd, POLLIN, 0};
    if (fds.link_fd >= 0) set[n++] = {fds.link_fd, POLLIN, 0};
    if (fds.link_write_fd >= 0) set[n++] = {fds.link_write_fd, POLLOUT, 0};
    // One wait: a signal that interrupts it ends it early, which the caller's
    // loop takes as any other wake-up.
    const int timeout = max_ms > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(max_ms);
    poll(set, n, timeout);
  }

 private:
  // The local time now. The broken-down time is worked out once a second:
  // the door reads the ticks at every key poll.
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
};

}  // namespace

std::unique_ptr<Clock> MakeLinuxClock() { return std::make_unique<LinuxClock>(); }

}  // namespace vorn
