// Throughput of the whole output pipeline against libvterm.
//
// A 4 MiB stream like the door's screens and display files (CP437 text with
// line ends, backtick colour and cursor codes, ANSI colour, cursor and clear
// sequences, AVATAR commands) goes through the door text device with a
// stop-key set installed, to a line that discards what it is sent; the same
// bytes then go into libvterm's screen. Prints both throughputs, their ratio,
// the heap allocations made while the door processed the stream, and the
// peak resident memory.
//
// The stream is generated piece by piece from a fixed seed, so both runs see
// the same bytes without the 4 MiB being held in memory.
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "door/reset.h"
#include "door/startup.h"
#include "input/key_input.h"
#include "link/fossil.h"
#include "platform/caller_charset.h"
#include "platform/console.h"
#include "platform/platform.h"
#include "state/door_context.h"
#include "support/fake_platform.h"
#include "term/text_device.h"
#include "mixed_stream.h"

#ifdef VORN_HAVE_VTERM
#include <vterm.h>
#endif

namespace {

std::atomic<long> allocations{0};

}  // namespace

void* operator new(std::size_t n) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace vorn;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kStreamBytes = 4u << 20;
constexpr std::size_t kPiece = bench::StreamMaker::kPiece;

// A line that takes everything and keeps nothing.
class DiscardLink : public Link {
 public:
  std::uint16_t Status() override { return kStatusCarrier | kStatusOutputEmpty; }
  std::uint8_t Receive() override { return 0; }
  void Send(std::uint8_t) override { ++sent; }
  void Send(const std::uint8_t*, std::size_t n) override { sent += n; }
  void Purge() override {}
  void SetDtr(bool) override {}
  void Break(bool) override {}
  void Pump() override {}
  int WaitFd() const override { return -1; }
  std::string ChildSpec() const override { return {}; }
  static inline std::size_t sent = 0;
};

std::unique_ptr<Link> OpenDiscardLink(int, std::string&) { return std::make_unique<DiscardLink>(); }

constexpr unsigned kSeed = 4711;

void StartDoor(bool stop_keys, bool utf8 = false) {
  ResetFramework();
  static test::FakePlatform fake;
  fake.charset_setting = utf8 ? CharsetSetting::kUtf8 : CharsetSetting::kCp437;
  fake.Install();
  Sys().open_link = &OpenDiscardLink;
  door.door_started = true;
  door.ansi_enabled = true;
  door.exitinfo.set_time_left(1000);
  door.exitinfo.set_status_line_page(10);
  SetComPort(0);
  InitFossil();
  BindDoorDevice();
  if (stop_keys) SetStopKeys("sS");
}

// The processor time of this thread, in seconds: what a comparison of two
// runs on a shared machine should look at (time spent waiting for the
// processor is no work of the door's).
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

// Wall time spent in the door, or with `cpu` its processor time.
double DoorSeconds(bool stop_keys, long& allocs, bool utf8 = false, bool cpu = false) {
  StartDoor(stop_keys, utf8);
  bench::StreamMaker maker(kSeed, kStreamBytes, true);
  std::string piece;
  piece.reserve(kPiece + 64);
  Clock::duration spent{};
  double cpu_spent = 0;
  allocs = 0;
  while (maker.Next(piece)) {
    const long a = allocations.load();
    const double c0 = cpu ? ThreadSeconds() : 0;
    const auto t0 = Clock::now();
    OutWrite(piece);
    spent += Clock::now() - t0;
    if (cpu) cpu_spent += ThreadSeconds() - c0;
    allocs += allocations.load() - a;
  }
  RestoreStandardStreams();
  return cpu ? cpu_spent : std::chrono::duration<double>(spent).count();
}

#ifdef VORN_HAVE_VTERM
double VtermSeconds() {
  VTerm* vt = vterm_new(25, 80);
  vterm_set_utf8(vt, 0);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);
  bench::StreamMaker maker(kSeed, kStreamBytes, true);
  std::string piece;
  Clock::duration spent{};
  while (maker.Next(piece)) {
    const auto t0 = Clock::now();
    vterm_input_write(vt, piece.data(), piece.size());
    spent += Clock::now() - t0;
  }
  vterm_free(vt);
  return std::chrono::duration<double>(spent).count();
}
#endif

// Nanoseconds per call of one operation of the per-byte path, alone.
template <typename Op>
double NanosPerCall(Op op) {
  constexpr int kCalls = 4'000'000;
  const auto t0 = Clock::now();
  for (int i = 0; i < kCalls; ++i) op(i);
  return std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / kCalls;
}

}  // namespace

int main() {
  const double mib = static_cast<double>(kStreamBytes) / (1 << 20);
  // The best of three runs each: the machines are shared.
  auto best = [](bool stop_keys, long& allocs) {
    double s = 1e9;
    for (int i = 0; i < 3; ++i) s = std::min(s, DoorSeconds(stop_keys, allocs));
    return s;
  };
  long allocs_stop = 0, allocs_plain = 0;
  const double door_s = best(true, allocs_stop);
  const double plain_s = best(false, allocs_plain);
  std::printf("door pipeline, stop keys set: %.1f MiB in %.3f s = %.1f MiB/s\n", mib, door_s,
              mib / door_s);
  std::printf("door pipeline, no stop keys:  %.1f MiB in %.3f s = %.1f MiB/s\n", mib, plain_s,
              mib / plain_s);
  std::printf("bytes sent to the line per run: %zu\n", DiscardLink::sent / 6);

  // The same stream to a caller on a UTF-8 terminal: every byte the screen
  // shows as a glyph goes out translated. Processor time, each round a run
  // to a CP437 caller and one to a UTF-8 caller back to back; the cost is
  // the median of the rounds' ratios, which a shared machine's slow moments
  // move least.
  constexpr int kRounds = 15;
  double best_cp437 = 1e9, best_utf8 = 1e9, best_cp437_stop = 1e9, best_utf8_stop = 1e9;
  std::vector<double> ratios, ratios_stop;
  long unused = 0;
  for (int i = 0; i < kRounds; ++i) {
    const double c = DoorSeconds(false, unused, false, true);
    const double u = DoorSeconds(false, unused, true, true);
    const double cs = DoorSeconds(true, unused, false, true);
    const double us = DoorSeconds(true, unused, true, true);
    ratios.push_back(u / c);
    ratios_stop.push_back(us / cs);
    best_cp437 = std::min(best_cp437, c);
    best_utf8 = std::min(best_utf8, u);
    best_cp437_stop = std::min(best_cp437_stop, cs);
    best_utf8_stop = std::min(best_utf8_stop, us);
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  std::printf("to a CP437 caller, no stop keys: %.1f MiB/s; to a UTF-8 caller: %.1f MiB/s\n",
              mib / best_cp437, mib / best_utf8);
  std::printf("to a CP437 caller, stop keys set: %.1f MiB/s; to a UTF-8 caller: %.1f MiB/s\n",
              mib / best_cp437_stop, mib / best_utf8_stop);
  std::printf("UTF-8 translation costs %.1f%% without stop keys, %.1f%% with (target at most 15%%)\n",
              100.0 * (median(ratios) - 1.0), 100.0 * (median(ratios_stop) - 1.0));
  std::printf("heap allocations while the door processed the stream: %ld and %ld (%.5f per byte)\n",
              allocs_stop, allocs_plain, static_cast<double>(allocs_stop) / kStreamBytes);
#ifdef VORN_HAVE_VTERM
  double vterm_s = 1e9;
  for (int i = 0; i < 3; ++i) vterm_s = std::min(vterm_s, VtermSeconds());
  std::printf("libvterm:                     %.1f MiB in %.3f s = %.1f MiB/s\n", mib, vterm_s,
              mib / vterm_s);
  std::printf("ratio door / libvterm: %.2f with stop keys, %.2f without (target at least 2)\n",
              vterm_s / door_s, vterm_s / plain_s);
#else
  std::printf("libvterm not found: no comparison\n");
#endif
  // What one byte costs in the operations the pipeline calls per byte while
  // stop keys are set, each measured alone.
  StartDoor(true);
  std::printf("per call: PollInput %.1f ns, console character %.1f ns, send to the line %.1f ns\n",
              NanosPerCall([](int) { PollInput(); }),
              NanosPerCall([](int i) { ConsoleWriteChar(static_cast<std::uint8_t>('a' + (i & 15))); }),
              NanosPerCall([](int) {
                static const std::uint8_t b = 'x';
                SendBytes(&b, 1);
              }));
  RestoreStandardStreams();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak resident memory: %.1f MiB (target under 8)\n", usage.ru_maxrss / 1024.0);
  return 0;
}
