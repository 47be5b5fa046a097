// How soon a caller's key reaches the program while the door is idle in
// GetKey, over a real socket pair and the real clock.
//
// A caller thread sends keys at random moments (0 to 60 ms apart, so that
// they land anywhere in the door's idle wait of one tick); the door sits in
// GetKey on the line VORN_COM1=fd:N opened by the FOSSIL layer. The delay is
// taken from just before the caller's send() to GetKey returning the key's
// first byte. Three kinds of key:
//   - ordinary bytes;
//   - cursor keys, ESC [ A in one piece (no wait: the bytes are there);
//   - a lone ESC, which the door must hold for about 100 ms in case another
//     byte follows.
// The wait the key input asks for (the lone ESC's 100 ms) is taken off:
// what remains is the delay beyond it. The total is shown as well.
// Target: median and 99th percentile under 1 ms beyond that wait.
//
// Usage: key_latency [ordinary-count [cursor-count [escape-count]]]
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>

#include "app/reset.h"
#include "door/startup.h"
#include "door_bench.h"
#include "input/key_input.h"
#include "link/fossil.h"
#include "platform/clock.h"
#include "platform/link_open.h"
#include "platform/platform.h"
#include "support/door_state.h"
#include "support/fake_platform.h"

namespace {

using namespace vorn;
using bench::Percentile;
using Steady = std::chrono::steady_clock;

struct KeyKind {
  const char* name;
  std::string bytes;
  std::uint8_t first;  // the first byte GetKey returns for it
  int count;
  double own_wait_ms;  // what the key input waits for on purpose
};

double Ms(Steady::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
  std::vector<KeyKind> kinds = {
      {"ordinary byte", "a", 'a', 400, 0},
      {"cursor key ESC [ A", "\x1b[A", 0x00, 100, 0},
      {"lone ESC", "\x1b", 0x1B, 40, 100},
  };
  for (int i = 1; i < argc && i <= 3; ++i) kinds[i - 1].count = std::max(1, std::atoi(argv[i]));

  ResetFramework();
  static test::FakePlatform fake;  // the sysop's keyboard and screen: idle
  fake.Install();
  static std::unique_ptr<Clock> clock = MakeLinuxClock();
  ChangePlatform().clock = clock.get();
  ChangePlatform().open_link = &OpenLinuxLink;

  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) {
    std::perror("socketpair");
    return 2;
  }
  setenv("VORN_COM1", ("fd:" + std::to_string(pair[0])).c_str(), 1);
  door.door_started = true;
  door.local_mode = false;
  door.exitinfo.set_time_left(600);
  SetComPort(0);
  InitFossil();

  std::vector<const KeyKind*> order;
  for (const KeyKind& k : kinds) order.insert(order.end(), k.count, &k);
  std::mt19937 rng(1995);
  std::shuffle(order.begin(), order.end(), rng);

  std::vector<std::atomic<std::int64_t>> sent_at(order.size());
  const int caller = pair[1];
  std::thread calling([&] {
    std::mt19937 pace(7);
    std::uniform_int_distribution<int> gap_ms(0, 60);
    for (std::size_t i = 0; i < order.size(); ++i) {
      pollfd none{-1, 0, 0};
      poll(&none, 0, gap_ms(pace));
      sent_at[i].store(Steady::now().time_since_epoch().count());
      const std::string& b = order[i]->bytes;
      if (send(caller, b.data(), b.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(b.size())) {
        std::fprintf(stderr, "send failed\n");
        std::_Exit(2);
      }
      // The next key goes out only once this one has been taken, so that
      // no two keys queue behind each other.
      while (sent_at[i].load() != 0) {
        pollfd none2{-1, 0, 0};
        poll(&none2, 0, 1);
      }
    }
  });

  std::vector<std::vector<double>> totals(kinds.size()), beyond(kinds.size());
  bool wrong = false;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const std::uint8_t k = GetKey();
    const auto got = Steady::now();
    const std::int64_t sent = sent_at[i].load();
    const KeyKind& kind = *order[i];
    if (k != kind.first) wrong = true;
    // The rest of the key's bytes.
    while (!KeyInput().caller_key_queue.empty()) GetKey();
    const double total = Ms(got - Steady::time_point(Steady::duration(sent)));
    const std::size_t at = static_cast<std::size_t>(&kind - kinds.data());
    totals[at].push_back(total);
    beyond[at].push_back(total - kind.own_wait_ms);
    sent_at[i].store(0);
  }
  calling.join();
  if (wrong) {
    std::printf("FAIL: a key arrived other than it was sent\n");
    return 1;
  }

  std::printf("Caller's key to GetKey, socket pair, real clock, door idle in GetKey\n");
  std::printf("target: median and p99 under 1.000 ms beyond the key input's own wait\n\n");
  std::printf("%-20s %6s %12s %14s %14s %14s\n", "key", "count", "total med", "beyond med",
              "beyond p99", "beyond max");
  bool met = true;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    const std::vector<double>& v = beyond[i];
    const double median = Percentile(v, 0.5), p99 = Percentile(v, 0.99);
    const double max = *std::max_element(v.begin(), v.end());
    std::printf("%-20s %6zu %9.3f ms %11.3f ms %11.3f ms %11.3f ms\n", kinds[i].name, v.size(),
                Percentile(totals[i], 0.5), median, p99, max);
    met = met && median < 1.0 && p99 < 1.0;
  }
  std::printf("\n%s\n", met ? "target met" : "TARGET MISSED");
  ResetFossil();
  close(pair[0]);
  close(pair[1]);
  return met ? 0 : 1;
}
