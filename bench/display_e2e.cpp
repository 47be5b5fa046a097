// The door program showing a 16 MiB display file to a caller on a socket
// pair, against libvterm parsing the same bytes, in one run.
//
// The sample system's screen file (valdorin.ans, shown with the stop key "s"
// before the choice bar) is replaced by 16 MiB of ANSI screens: CP437 text,
// line ends, colours, cursor moves and clears. The door is started on it with
// no local console; the caller reads everything as fast as it comes. The
// door's processor time (schedstat: user, system and all) up to the moment
// the choice bar arrives, less the same figure for the sample's own small
// screen file, is the cost of showing the file. libvterm then parses the same
// 16 MiB on this thread (its processor time). Target: the door at most half
// of libvterm's time. Each side is the best of three runs.
//
// The file's bytes: "ansi" (the default) as above; "mixed" adds the door's
// own backtick codes and AVATAR commands; "text" is lines of letters.
//
// Usage: display_e2e [door-program [MiB [ansi|mixed|text]]]
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "door_bench.h"
#include "mixed_stream.h"

#ifdef VORN_HAVE_VTERM
#include <vterm.h>
#endif

namespace {

using namespace vorn::bench;

constexpr unsigned kSeed = 1954;
constexpr const char* kBar = "CUSTOM";

double ThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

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

}  // namespace

int main(int argc, char** argv) {
  const std::string program = DoorProgram(argc, argv, 1);
  const std::size_t mib = argc > 2 ? static_cast<std::size_t>(std::atoi(argv[2])) : 16;
  const std::string kind = argc > 3 ? argv[3] : "ansi";
  if (mib == 0 || (kind != "ansi" && kind != "mixed" && kind != "text")) {
    std::printf("usage: display_e2e [door-program [MiB [ansi|mixed|text]]]\n");
    return 2;
  }
  const std::size_t total = mib << 20;
  SampleSystem sample;
  if (!sample.Write(program)) return 2;

  // The door with its small screen file: start-up, the title and the bar.
  double base_ms = 1e300;
  std::size_t base_bytes = 0;
  for (int i = 0; i < 3; ++i) {
    const double ms = DoorToBarMs(sample, base_bytes);
    if (ms < 0) {
      std::printf("the door did not reach the choice bar\n%s\n",
                  ReadText(sample.root().path() + "/door.out").c_str());
      return 2;
    }
    base_ms = std::min(base_ms, ms);
  }

  // The big screen file.
  std::string file;
  file.reserve(total);
  {
    if (kind == "text") {
      // Lines of 78 letters and CR LF, as a long text screen would be.
      for (std::size_t i = 0; file.size() < total; ++i) {
        file += i % 80 == 78 ? (++i, "\r\n") : std::string(1, static_cast<char>('a' + i % 26));
      }
      file.resize(total);
    } else {
      StreamMaker maker(kSeed, total, kind == "mixed");
      std::string piece;
      while (maker.Next(piece)) file += piece;
    }
  }
  {
    std::ofstream out(sample.DoorDir() + "/valdorin.ans", std::ios::binary | std::ios::trunc);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
  }
  double big_ms = 1e300;
  std::size_t big_bytes = 0;
  for (int i = 0; i < 3; ++i) {
    const double ms = DoorToBarMs(sample, big_bytes);
    if (ms < 0 || big_bytes < total) {
      std::printf("the door did not show the whole file (%zu of %zu bytes)\n", big_bytes, total);
      return 2;
    }
    big_ms = std::min(big_ms, ms);
  }
  const double door_ms = big_ms - base_ms;

  std::printf("Door showing a %zu MiB display file (%s) to a caller on a socket pair\n", mib,
              kind.c_str());
  std::printf("door, start-up to the bar, small screen file   %9.1f ms\n", base_ms);
  std::printf("door, start-up to the bar, %2zu MiB screen file  %9.1f ms (%zu bytes received)\n",
              mib, big_ms, big_bytes);
  std::printf("door, showing the file                         %9.1f ms = %.1f MiB/s\n", door_ms,
              static_cast<double>(mib) / (door_ms / 1e3));
#ifdef VORN_HAVE_VTERM
  double vterm_ms = 1e300;
  for (int i = 0; i < 3; ++i) {
    VTerm* vt = vterm_new(25, 80);
    vterm_set_utf8(vt, 0);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    const double t0 = ThreadCpuMs();
    for (std::size_t at = 0; at < file.size(); at += StreamMaker::kPiece) {
      vterm_input_write(vt, file.data() + at, std::min(StreamMaker::kPiece, file.size() - at));
    }
    vterm_ms = std::min(vterm_ms, ThreadCpuMs() - t0);
    vterm_free(vt);
  }
  std::printf("libvterm, parsing the same bytes               %9.1f ms = %.1f MiB/s\n", vterm_ms,
              static_cast<double>(mib) / (vterm_ms / 1e3));
  const double share = door_ms / vterm_ms;
  std::printf("door / libvterm: %.2f of libvterm's time (%.2f times its rate); target at most 0.50\n",
              share, 1 / share);
  std::printf("\n%s\n", share <= 0.5 ? "target met" : "TARGET MISSED");
  return share <= 0.5 ? 0 : 1;
#else
  std::printf("libvterm not found: no comparison\n");
  return 0;
#endif
}
