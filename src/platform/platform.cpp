#include "platform/platform.h"

#include <unistd.h>

#include <cerrno>

#include "util/cp437.h"

namespace vorn {

Platform& ChangePlatform() {
  static Platform platform;
  return platform;
}

const Platform& Sys() { return ChangePlatform(); }

void Display::PrintAfterEnd(const std::string& text) {
  const std::string shown = Cp437ToUtf8Text(text);
  std::size_t done = 0;
  while (done < shown.size()) {
    const ssize_t n = write(STDERR_FILENO, shown.data() + done, shown.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nowhere to write them
    done += static_cast<std::size_t>(n);
  }
}

std::uint64_t MicrosUntil(const WakeTime& until, std::uint64_t now_us) {
  std::uint64_t wait = until.within_us < kMaxWaitUs ? until.within_us : kMaxWaitUs;
  if (until.ticks_ahead == WakeTime::kNoTick) return wait;
  const std::uint64_t now_tick = TickOfMs(now_us / 1000);
  // The count has moved on since the deadline was chosen: by the time the
  // deadline lies ahead it is due. A clock set back reads as nearly a day
  // on, and is due too, so that everything is worked out anew.
  const std::uint32_t elapsed = TicksAhead(until.ref_tick, static_cast<std::uint32_t>(now_tick));
  if (elapsed >= until.ticks_ahead) return 0;
  // Past midnight the tick number runs on beyond the day's last, which
  // keeps the start of the tick in milliseconds since this midnight.
  const std::uint64_t tick = now_tick + (until.ticks_ahead - elapsed);
  const std::uint64_t start_us = TickStartMs(tick) * 1000;
  const std::uint64_t ahead = start_us > now_us ? start_us - now_us : 0;
  return ahead < wait ? ahead : wait;
}

void WatchLine(Link& line, std::uint16_t status, bool for_bytes, WaitSet& fds, WakeTime& wake) {
  if ((status & kStatusCarrier) == 0) {
    wake.Within(0);
    return;
  }
  if (for_bytes) {
    if ((status & kStatusDataReady) != 0) wake.Within(0);
    fds.link_fd = line.WaitFd();
  } else {
    fds.link_hangup_fd = line.WaitFd();
  }
  if (line.HoldsOutput()) fds.link_write_fd = line.WriteWaitFd();
  wake.Within(line.NextLookInUs());
}

void WaitOnLine(Link& line, Clock& clock, bool for_bytes, WakeTime wake) {
  line.Pump();
  WaitSet fds;
  WatchLine(line, line.Status(), for_bytes, fds, wake);
  clock.WaitForInput(fds, wake);
  line.Pump();
}

}  // namespace vorn
