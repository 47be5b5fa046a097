// The door program showing a 16 MiB display file to a caller on a socket
// pair, against libvterm parsing the same bytes, round by round.
//
// The sample system's screen file (valdorin.ans, shown with the stop key "s"
// before the choice bar) is replaced by 16 MiB of one of these streams:
//   art     the 36 real BBS screen files (tools/fetch_art.sh), one after the
//           other, each up to its Ctrl-Z: the headline figure;
//   sample  the sample's own valdorin.ans, repeated;
//   ansi    random ANSI screens: CP437 text, line ends, colours, cursor
//           moves and clears (mixed_stream.h);
//   mixed   the same with the door's own backtick codes and AVATAR commands;
//   text    lines of letters.
// The door is started on it with no local console; the caller reads
// everything as fast as it comes. The door's processor time (schedstat:
// user and system) up to the moment the choice bar arrives, less the same
// figure for the sample's own small screen file in the same round, is the
// cost of showing the file. libvterm then parses the same bytes on this
// thread (vterm_anchor.h: UTF-8 mode, the upper half as private-use
// characters), its processor time. Each round gives the door's share of
// libvterm's time; five rounds, median and range. Targets: at most 0.5 for
// the real art and for the sample's file.
//
// Usage: display_e2e [door-program [MiB [art|sample|ansi|mixed|text ...]]]
// (no kinds named: art, sample and ansi).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "art_stream.h"
#include "door_bench.h"
#include "mixed_stream.h"
#include "vterm_anchor.h"

namespace {

using namespace vorn::bench;

constexpr unsigned kSeed = 1954;
constexpr const char* kBar = "CUSTOM";
constexpr int kRounds = 5;
constexpr double kTarget = 0.5;

// Processor time of the door from its start to the choice bar, in ms; -1
// when the bar did not come. `bytes` gets what the caller received.
double DoorToBarMs(const SampleSystem& sample, std::size_t& bytes) {
  auto door = sample.Start();
  std::string received;
  received.reserve(18u << 20);
  const bool bar = ReadUntil(door->caller_fd(), received, kBar, 120000);
  const long long ns = SchedNs(door->pid());
  bytes = received.size();
  door->HangUp();
  door->Wait(20000);
  return bar && ns >= 0 ? static_cast<double>(ns) / 1e6 : -1;
}

void WriteScreen(const SampleSystem& sample, const std::string& bytes) {
  std::ofstream out(sample.DoorDir() + "/valdorin.ans", std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The stream of `kind`, `total` bytes; empty when it cannot be made.
std::string MakeStream(const std::string& kind, std::size_t total, const std::string& small_screen) {
  if (kind == "art") {
    const std::vector<std::string> art = RealArt();
    return art.empty() ? std::string() : Repeated(art, total);
  }
  if (kind == "sample") return Repeated({UpToEof(small_screen)}, total);
  std::string file;
  file.reserve(total);
  if (kind == "text") {
    // Lines of 78 letters and CR LF, as a long text screen would be.
    for (std::size_t i = 0; file.size() < total; ++i) {
      file += i % 80 == 78 ? (++i, "\r\n") : std::string(1, static_cast<char>('a' + i % 26));
    }
    file.resize(total);
    return file;
  }
  StreamMaker maker(kSeed, total, kind == "mixed");
  std::string piece;
  while (maker.Next(piece)) file += piece;
  return file;
}

struct KindResult {
  bool ok = false;
  Spread share;
};

KindResult RunKind(const SampleSystem& sample, const std::string& kind, std::size_t mib,
                   const std::string& small_screen) {
  KindResult result;
  const std::size_t total = mib << 20;
  const std::string file = MakeStream(kind, total, small_screen);
  if (file.size() != total) {
    std::printf("%s: no stream\n", kind.c_str());
    return result;
  }
  const std::string utf8 = PrivateUseUtf8(file);
  std::vector<double> door_ms, vterm_ms, shares, base_ms;
  for (int round = 0; round < kRounds; ++round) {
    std::size_t bytes = 0;
    WriteScreen(sample, small_screen);
    const double base = DoorToBarMs(sample, bytes);
    WriteScreen(sample, file);
    const double big = DoorToBarMs(sample, bytes);
    // The door takes its own codes out of what it sends (real art holds a
    // few backticks and AVATAR bytes too): nearly every byte must come.
    if (base < 0 || big < 0 || bytes < total - total / 100) {
      std::printf("%s: the door did not show the whole file (%zu of %zu bytes)\n%s\n",
                  kind.c_str(), bytes, total,
                  ReadText(sample.root().path() + "/door.out").c_str());
      return result;
    }
    const double vterm = VtermCpuMs(utf8);
    base_ms.push_back(base);
    door_ms.push_back(big - base);
    vterm_ms.push_back(vterm);
    shares.push_back((big - base) / vterm);
  }
  WriteScreen(sample, small_screen);
  result.ok = true;
  result.share = SpreadOf(shares);
  std::printf("%-7s door start-up to the bar, small file   %s ms\n", kind.c_str(),
              SpreadText(SpreadOf(base_ms), "%.1f").c_str());
  std::printf("%-7s door showing %zu MiB                   %s ms\n", kind.c_str(), mib,
              SpreadText(SpreadOf(door_ms), "%.1f").c_str());
  std::printf("%-7s libvterm parsing the same bytes       %s ms\n", kind.c_str(),
              SpreadText(SpreadOf(vterm_ms), "%.1f").c_str());
  std::printf("%-7s door / libvterm                       %s", kind.c_str(),
              SpreadText(result.share).c_str());
  if (kind == "art" || kind == "sample") {
    std::printf("  target at most %.2f: %s", kTarget,
                result.share.median <= kTarget ? "met" : "MISSED");
  }
  std::printf("\n\n");
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string program = DoorProgram(argc, argv, 1);
  const std::size_t mib = argc > 2 ? static_cast<std::size_t>(std::atoi(argv[2])) : 16;
  std::vector<std::string> kinds;
  for (int i = 3; i < argc; ++i) kinds.emplace_back(argv[i]);
  if (kinds.empty()) kinds = {"art", "sample", "ansi"};
  for (const std::string& k : kinds) {
    if (mib == 0 || (k != "art" && k != "sample" && k != "ansi" && k != "mixed" && k != "text")) {
      std::printf("usage: display_e2e [door-program [MiB [art|sample|ansi|mixed|text ...]]]\n");
      return 2;
    }
  }
  SampleSystem sample;
  if (!sample.Write(program)) return 2;
  const std::string small_screen = ReadText(sample.DoorDir() + "/valdorin.ans");
  std::printf("Door showing a %zu MiB display file to a caller on a socket pair, %d rounds, "
              "median (range); processor time\n\n", mib, kRounds);
  bool met = true;
  for (const std::string& k : kinds) {
    const KindResult r = RunKind(sample, k, mib, small_screen);
    if (!r.ok) return 2;
    if ((k == "art" || k == "sample") && r.share.median > kTarget) met = false;
  }
  std::printf("%s\n", met ? "targets met" : "TARGET MISSED");
  return met ? 0 : 1;
}
