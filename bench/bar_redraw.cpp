// How soon after the tick at which its delay ends the door redraws the
// choice bar, the real door program with the caller on a socket pair.
//
// At the bar, every key is followed by a delay of one tick (80 ms rounds to
// one BIOS tick), then the bar is drawn again. The caller sends a key that
// moves the bar at a random moment of a tick (never in the last millisecond
// before the next, so that the door takes the key in the tick it was sent),
// and times the first byte of the redraw against the start of the next tick,
// the moment the delay ends: ticks are 1092 a minute since local midnight, as
// the door counts them from the same clock. Target: median and 99th
// percentile at most 1 ms beyond that moment, over 50 keys.
//
// Usage: bar_redraw [door-program [keys]]
#include <sys/socket.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "door_bench.h"
#include "platform/platform.h"

namespace {

using namespace vorn::bench;

// Nanoseconds since local midnight, from the clock the door's ticks come from.
long long LocalNs() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  const long long s = (local.tm_hour * 60LL + local.tm_min) * 60 + local.tm_sec;
  return s * 1000000000LL + ts.tv_nsec;
}

// The door counts whole milliseconds: a tick begins at the first
// millisecond whose count of ticks has reached it.
long long TickOf(long long ns) { return static_cast<long long>(vorn::TickOfMs(ns / 1000000)); }
long long TickStartNs(long long tick) {
  return static_cast<long long>(vorn::TickStartMs(tick)) * 1000000;
}

void SleepNs(long long ns) {
  if (ns <= 0) return;
  timespec t{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, 0, &t, &t) != 0) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string program = DoorProgram(argc, argv, 1);
  const int keys = argc > 2 ? std::max(1, std::atoi(argv[2])) : 50;
  SampleSystem sample;
  if (!sample.Write(program)) return 2;
  auto door = sample.Start();
  const int fd = door->caller_fd();
  std::string received;
  if (!ReadUntil(fd, received, "CUSTOM", 30000)) {
    std::printf("the door did not reach the choice bar\n");
    return 2;
  }
  ReadFor(fd, received, 300);

  std::mt19937 rng(1992);
  std::uniform_int_distribution<long long> phase_us(0, 53000);
  std::vector<double> beyond, total;
  int late_tick = 0;
  for (int i = 0; i < keys; ++i) {
    // A random moment in a tick, at least a millisecond before the next.
    const long long now = LocalNs();
    const long long send_at = TickStartNs(TickOf(now) + 1) + phase_us(rng) * 1000;
    SleepNs(send_at - LocalNs());
    const char key = (i % 2 == 0) ? 'n' : 'c';  // No, then Custom again
    const long long sent = LocalNs();
    if (send(fd, &key, 1, MSG_NOSIGNAL) != 1) {
      std::printf("the door has gone\n");
      return 2;
    }
    const std::string word = key == 'n' ? "NO" : "CUSTOM";
    std::string fresh;
    long long first_byte = -1;
    while (fresh.find(word) == std::string::npos) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 5000) <= 0) {
        std::printf("no redraw after key %d\n", i);
        return 2;
      }
      char buf[4096];
      const ssize_t n = read(fd, buf, sizeof buf);
      if (n <= 0) {
        std::printf("the door closed the line\n");
        return 2;
      }
      if (first_byte < 0) first_byte = LocalNs();
      fresh.append(buf, static_cast<std::size_t>(n));
    }
    received += fresh;
    const long long delay_end = TickStartNs(TickOf(sent) + 1);
    const double ms = static_cast<double>(first_byte - delay_end) / 1e6;
    if (ms > 55.0 / 2) ++late_tick;
    beyond.push_back(ms);
    total.push_back(static_cast<double>(first_byte - sent) / 1e6);
    ReadFor(fd, received, 60);
  }
  door->HangUp();
  const int code = door->Wait(20000);

  std::printf("Choice bar redrawn after a key, the door program, caller on a socket pair\n");
  std::printf("target: median and p99 at most 1.000 ms beyond the tick at which the delay ends\n\n");
  std::printf("keys                          %8d\n", keys);
  std::printf("beyond the tick   median      %8.3f ms\n", Percentile(beyond, 0.5));
  std::printf("                  p99         %8.3f ms\n", Percentile(beyond, 0.99));
  std::printf("                  max         %8.3f ms\n", *std::max_element(beyond.begin(), beyond.end()));
  std::printf("                  min         %8.3f ms\n", *std::min_element(beyond.begin(), beyond.end()));
  std::printf("key to redraw     median      %8.3f ms\n", Percentile(total, 0.5));
  std::printf("redraws half a tick or more late %6d\n", late_tick);
  std::printf("ended after hang-up           %s\n", code == 0 ? "exit code 0" : "NOT IN ORDER");
  const bool met = Percentile(beyond, 0.5) <= 1.0 && Percentile(beyond, 0.99) <= 1.0 && code == 0;
  std::printf("\n%s\n", met ? "target met" : "TARGET MISSED");
  return met ? 0 : 1;
}
