// Throughput of the whole output pipeline against libvterm, in processor
// time, five rounds (median and range).
//
// A 4 MiB stream like the door's screens and display files (CP437 text with
// line ends, backtick colour and cursor codes, ANSI colour, cursor and clear
// sequences, AVATAR commands: mixed_stream.h) goes through the door text
// device, each round:
//   - with a stop-key set installed, on the test's fake clock and a line
//     that discards what it is sent: the pipeline's own cost (target: at
//     least 3 times libvterm's rate);
//   - the same without stop keys;
//   - with stop keys, on the real clock and a real line (a socket pair whose
//     other end a thread reads): what a display costs the door on a node;
// and the same bytes go into libvterm's screen (vterm_anchor.h). Then the
// cost of a caller on a UTF-8 terminal, on the mixed stream and on a stream
// of glyphs only (the upper half of the PC set, line by line), each round a
// CP437 and a UTF-8 run back to back; the heap allocations made while the
// door processed the stream; what one call of the per-byte operations
// costs; the peak resident memory of this process.
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/reset.h"
#include "console/console.h"
#include "door/startup.h"
#include "door_bench.h"
#include "input/key_input.h"
#include "link/fossil.h"
#include "mixed_stream.h"
#include "platform/clock.h"
#include "platform/link_open.h"
#include "platform/platform.h"
#include "platform/tty_console.h"
#include "support/door_state.h"
#include "support/fake_platform.h"
#include "term/text_device.h"
#include "vterm_anchor.h"
#include "wire/caller_charset.h"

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
using bench::Spread;
using bench::SpreadOf;
using bench::SpreadText;

constexpr std::size_t kStreamBytes = 4u << 20;
constexpr std::size_t kPiece = bench::StreamMaker::kPiece;
constexpr int kRounds = 5;
constexpr double kTargetRate = 3.0;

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

std::string MixedStream() {
  bench::StreamMaker maker(kSeed, kStreamBytes, true);
  std::string all, piece;
  while (maker.Next(piece)) all += piece;
  return all;
}

// Glyphs only: the PC set's upper half, 79 to a line.
std::string GlyphStream() {
  std::mt19937 rng(kSeed);
  std::uniform_int_distribution<int> glyph(0x80, 0xFE);
  std::string all;
  all.reserve(kStreamBytes);
  while (all.size() < kStreamBytes) {
    for (int i = 0; i < 79; ++i) all.push_back(static_cast<char>(glyph(rng)));
    all += "\r\n";
  }
  all.resize(kStreamBytes);
  return all;
}

enum class Line { kFake, kReal };

// The real line: a socket pair; a thread takes what the door sends.
struct RealLine {
  int fds[2] = {-1, -1};
  std::thread reader;
  RealLine() {
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) std::abort();
    reader = std::thread([fd = fds[1]] {
      std::vector<char> buf(1 << 16);
      while (read(fd, buf.data(), buf.size()) > 0) {
      }
    });
  }
  ~RealLine() {
    if (fds[0] >= 0) close(fds[0]);
    reader.join();
    close(fds[1]);
  }
};

struct RealDevices {
  std::unique_ptr<Clock> clock = MakeLinuxClock();
  std::unique_ptr<Keyboard> keyboard = MakeNullKeyboard();
  std::unique_ptr<Display> display = MakeNullDisplay();
};

void StartDoor(bool stop_keys, bool utf8, Line line, RealLine* real) {
  ResetFramework();
  static test::FakePlatform fake;
  fake.charset_setting = utf8 ? CharsetSetting::kUtf8 : CharsetSetting::kCp437;
  fake.Install();
  if (line == Line::kFake) {
    ChangePlatform().open_link = &OpenDiscardLink;
  } else {
    static RealDevices devices;
    ChangePlatform().clock = devices.clock.get();
    ChangePlatform().keyboard = devices.keyboard.get();
    ChangePlatform().display = devices.display.get();
    // The door's end of the pair, inherited as a host hands it over: the
    // door leaves it open, RealLine closes it.
    setenv("VORN_COM1", ("fd:" + std::to_string(real->fds[0])).c_str(), 1);
    ChangePlatform().open_link = &OpenLinuxLink;
  }
  door.door_started = true;
  door.ansi_enabled = true;
  door.exitinfo.set_time_left(1000);
  door.exitinfo.set_status_line_page(10);
  SetComPort(0);
  (void)OpenFossil();
  BindDoorDevice();
  if (stop_keys) SetStopKeys("sS");
}

// Processor time the door spent on the stream, in seconds.
double DoorSeconds(const std::string& stream, bool stop_keys, long& allocs, bool utf8 = false,
                   Line line = Line::kFake) {
  std::unique_ptr<RealLine> real;
  if (line == Line::kReal) real = std::make_unique<RealLine>();
  StartDoor(stop_keys, utf8, line, real.get());
  double spent = 0;
  allocs = 0;
  for (std::size_t at = 0; at < stream.size(); at += kPiece) {
    const std::string_view piece(stream.data() + at, std::min(kPiece, stream.size() - at));
    const long a = allocations.load();
    const double c0 = bench::ThreadCpuMs();
    OutWrite(piece);
    spent += bench::ThreadCpuMs() - c0;
    allocs += allocations.load() - a;
  }
  // What the line still holds goes out before the line is closed.
  if (line == Line::kReal) DrainOutput();
  RestoreStandardStreams();
  ResetFramework();
  return spent / 1e3;
}

// Nanoseconds per call of one operation of the per-byte path, alone.
template <typename Op>
double NanosPerCall(Op op) {
  constexpr int kCalls = 4'000'000;
  const double t0 = bench::ThreadCpuMs();
  for (int i = 0; i < kCalls; ++i) op(i);
  return (bench::ThreadCpuMs() - t0) * 1e6 / kCalls;
}

}  // namespace

int main() {
  const double mib = static_cast<double>(kStreamBytes) / (1 << 20);
  const std::string mixed = MixedStream();
  const std::string mixed_utf8 = bench::PrivateUseUtf8(mixed);
  long allocs_stop = 0, allocs_plain = 0, unused = 0;
  std::vector<double> rate_stop, rate_plain, rate_real, door_stop_s, door_real_s, vterm_s;
  for (int i = 0; i < kRounds; ++i) {
    const double v = bench::VtermCpuMs(mixed_utf8) / 1e3;
    const double s = DoorSeconds(mixed, true, allocs_stop);
    const double p = DoorSeconds(mixed, false, allocs_plain);
    const double r = DoorSeconds(mixed, true, unused, false, Line::kReal);
    vterm_s.push_back(v);
    door_stop_s.push_back(s);
    door_real_s.push_back(r);
    rate_stop.push_back(v / s);
    rate_plain.push_back(v / p);
    rate_real.push_back(v / r);
  }
  const Spread stop = SpreadOf(rate_stop);
  std::printf("Output pipeline, %.0f MiB mixed stream, %d rounds, median (range); processor time\n\n",
              mib, kRounds);
  std::printf("libvterm (UTF-8, upper half as private use)  %s MiB/s\n",
              SpreadText(SpreadOf([&] {
                std::vector<double> r;
                for (double v : vterm_s) r.push_back(mib / v);
                return r;
              }()), "%.1f").c_str());
  std::printf("door, stop keys set, fake clock and line     %s times libvterm's rate  target at least %.0f: %s\n",
              SpreadText(stop).c_str(), kTargetRate, stop.median >= kTargetRate ? "met" : "MISSED");
  std::printf("door, no stop keys, fake clock and line      %s times libvterm's rate\n",
              SpreadText(SpreadOf(rate_plain)).c_str());
  std::printf("door, stop keys set, real clock, socket pair %s times libvterm's rate\n",
              SpreadText(SpreadOf(rate_real)).c_str());
  std::printf("bytes sent to the line per run: %zu\n\n", DiscardLink::sent / (2 * kRounds));

  // A caller on a UTF-8 terminal: every byte the screen shows as a glyph
  // goes out translated. The cost is each round's ratio of a UTF-8 run to
  // the CP437 run made just before it.
  const std::string glyphs = GlyphStream();
  struct Case {
    const char* name;
    const std::string* stream;
    bool stop_keys;
  } cases[] = {{"mixed stream, no stop keys", &mixed, false},
               {"mixed stream, stop keys set", &mixed, true},
               {"glyphs only, no stop keys", &glyphs, false}};
  for (const Case& c : cases) {
    std::vector<double> costs;
    for (int i = 0; i < kRounds; ++i) {
      const double cp437 = DoorSeconds(*c.stream, c.stop_keys, unused, false);
      const double utf8 = DoorSeconds(*c.stream, c.stop_keys, unused, true);
      costs.push_back(100.0 * (utf8 / cp437 - 1.0));
    }
    std::printf("UTF-8 caller over CP437, %-28s %s %%\n", c.name,
                SpreadText(SpreadOf(costs), "%.1f").c_str());
  }
  std::printf("\nheap allocations while the door processed the stream: %ld and %ld (%.5f per byte)\n",
              allocs_stop, allocs_plain, static_cast<double>(allocs_stop) / kStreamBytes);

  // What one byte costs in the operations the pipeline calls per byte while
  // stop keys are set, each measured alone.
  StartDoor(true, false, Line::kFake, nullptr);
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
  std::printf("peak resident memory of this benchmark: %.1f MiB\n", usage.ru_maxrss / 1024.0);
  std::printf("\n%s\n", stop.median >= kTargetRate ? "target met" : "TARGET MISSED");
  return stop.median >= kTargetRate ? 0 : 1;
}
