// What a node's door costs to start and to keep: the time from the launch
// to the first byte at the caller, beside a trivial C program that sends one
// byte (first_byte.c) started by the same launcher; and the peak resident
// memory (VmHWM) of the door waiting at the choice bar, after the sample's
// small screen file and after a 16 MiB screen file of real art, beside the
// trivial program's.
//
// The launcher is the test's DoorProcess: the caller on a socket pair, the
// door in the sample system's directory as a host starts it. Five rounds of
// 40 starts of each program, interleaved; each round's figure is the
// difference of the two medians, and beside it the difference of the two
// fastest starts, which a shared machine's load moves least. (The processor
// time another process has used cannot be read to the moment: the kernel
// adds a running process's slice only when the slice ends.) Targets: at
// most 0.5 ms more than the trivial program, and under 2 MiB resident.
//
// Usage: start_memory [door-program]
#include <poll.h>
#include <sys/socket.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "art_stream.h"
#include "door_bench.h"

namespace {

using namespace vorn::bench;

constexpr int kRounds = 5;
constexpr int kStarts = 40;
constexpr double kStartTargetMs = 0.5;
constexpr double kMemoryTargetKib = 2048;

std::string FirstByteProgram() { return VORN_BINARY_DIR "/first_byte"; }

// Milliseconds from the launch to the first byte at the caller; -1 when
// none came.
double FirstByteMs(const SampleSystem& sample, const std::string& program) {
  vorn::test::DoorProcessOptions o;
  o.program = program;
  o.directory = sample.Ra();
  o.env = {"RA=" + sample.Ra()};
  const auto t0 = Steady::now();
  vorn::test::DoorProcess door(o);
  pollfd p{door.caller_fd(), POLLIN, 0};
  char byte = 0;
  // A program that could not start closes the line: that is no byte.
  const bool came = poll(&p, 1, 10000) == 1 && recv(door.caller_fd(), &byte, 1, MSG_PEEK) == 1;
  const double ms = std::chrono::duration<double, std::milli>(Steady::now() - t0).count();
  door.HangUp();
  door.Wait(20000);
  return came ? ms : -1;
}

long long HighWaterKib(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atoll(line.c_str() + 6);
  }
  return -1;
}

// VmHWM of the door at the choice bar, in KiB; -1 when it did not get there.
long long DoorHighWaterKib(const SampleSystem& sample) {
  auto door = sample.Start();
  std::string received;
  if (!ReadUntil(door->caller_fd(), received, "CUSTOM", 120000)) return -1;
  const long long kib = HighWaterKib(door->pid());
  door->HangUp();
  door->Wait(20000);
  return kib;
}

long long TrivialHighWaterKib(const SampleSystem& sample) {
  vorn::test::DoorProcessOptions o;
  o.program = FirstByteProgram();
  o.directory = sample.Ra();
  vorn::test::DoorProcess trivial(o);
  std::string received;
  if (!ReadUntil(trivial.caller_fd(), received, "x", 10000)) return -1;
  const long long kib = HighWaterKib(trivial.pid());
  trivial.HangUp();
  trivial.Wait(20000);
  return kib;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string program = DoorProgram(argc, argv, 1);
  SampleSystem sample;
  if (!sample.Write(program)) return 2;
  if (access(FirstByteProgram().c_str(), X_OK) != 0) {
    std::printf("cannot run: %s is not built\n", FirstByteProgram().c_str());
    return 2;
  }

  std::vector<double> door_ms, trivial_ms, extra_ms, extra_fastest_ms;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<double> d, t;
    for (int i = 0; i < kStarts; ++i) {
      const double a = FirstByteMs(sample, sample.Program());
      const double b = FirstByteMs(sample, FirstByteProgram());
      if (a < 0 || b < 0) {
        std::printf("no first byte came\n%s\n", ReadText(sample.root().path() + "/door.out").c_str());
        return 2;
      }
      d.push_back(a);
      t.push_back(b);
    }
    door_ms.push_back(SpreadOf(d).median);
    trivial_ms.push_back(SpreadOf(t).median);
    extra_ms.push_back(door_ms.back() - trivial_ms.back());
    extra_fastest_ms.push_back(SpreadOf(d).low - SpreadOf(t).low);
  }

  std::vector<double> idle_kib, big_kib, trivial_kib;
  const std::string small_screen = ReadText(sample.DoorDir() + "/valdorin.ans");
  const std::vector<std::string> art = RealArt();
  if (art.empty()) return 2;
  const std::string big = Repeated(art, 16u << 20);
  auto write_screen = [&](const std::string& bytes) {
    std::ofstream out(sample.DoorDir() + "/valdorin.ans", std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  };
  for (int round = 0; round < kRounds; ++round) {
    write_screen(small_screen);
    idle_kib.push_back(static_cast<double>(DoorHighWaterKib(sample)));
    write_screen(big);
    big_kib.push_back(static_cast<double>(DoorHighWaterKib(sample)));
    trivial_kib.push_back(static_cast<double>(TrivialHighWaterKib(sample)));
  }
  write_screen(small_screen);

  const Spread extra = SpreadOf(extra_ms);
  const Spread idle = SpreadOf(idle_kib), after = SpreadOf(big_kib);
  std::printf("Start-up and memory of the door, %d rounds, median (range)\n\n", kRounds);
  std::printf("launch to the first byte, trivial C program   %s ms\n",
              SpreadText(SpreadOf(trivial_ms), "%.2f").c_str());
  std::printf("launch to the first byte, door                %s ms\n",
              SpreadText(SpreadOf(door_ms), "%.2f").c_str());
  std::printf("door over the trivial program                 %s ms  target at most %.1f: %s\n",
              SpreadText(extra, "%.2f").c_str(), kStartTargetMs,
              extra.median <= kStartTargetMs ? "met" : "MISSED");
  std::printf("the same, fastest start of each round           %s ms\n",
              SpreadText(SpreadOf(extra_fastest_ms), "%.2f").c_str());
  std::printf("peak resident (VmHWM), trivial C program      %s KiB\n",
              SpreadText(SpreadOf(trivial_kib), "%.0f").c_str());
  std::printf("peak resident, door at the bar                %s KiB  target under %.0f: %s\n",
              SpreadText(idle, "%.0f").c_str(), kMemoryTargetKib,
              idle.high < kMemoryTargetKib ? "met" : "MISSED");
  std::printf("peak resident, door after 16 MiB of real art  %s KiB  target under %.0f: %s\n",
              SpreadText(after, "%.0f").c_str(), kMemoryTargetKib,
              after.high < kMemoryTargetKib ? "met" : "MISSED");
  const bool met = extra.median <= kStartTargetMs && idle.high < kMemoryTargetKib &&
                   after.high < kMemoryTargetKib;
  std::printf("\n%s\n", met ? "targets met" : "TARGET MISSED");
  return met ? 0 : 1;
}
