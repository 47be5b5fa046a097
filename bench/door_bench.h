// What the benchmarks share: percentiles, and for those that drive the real
// door program, a sample host
// system written by sample_system, the door started on it as the host starts
// it (in the system directory, RA set, no local console) with the caller on a
// socket pair, and the door's processor time and wake-ups as the kernel
// counts them.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/door_process.h"
#include "support/temp_dir.h"

namespace vorn::bench {

using Steady = std::chrono::steady_clock;

// The value below which a share p (0 to 1) of `v` lies.
inline double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  const std::size_t i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

// The median of a benchmark's rounds and their range.
struct Spread {
  double median = 0, low = 0, high = 0;
};
inline Spread SpreadOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v[v.size() / 2], v.front(), v.back()};
}
// "median (low-high)" with the given format for each figure.
inline std::string SpreadText(const Spread& s, const char* format = "%.2f") {
  char a[32], b[32], c[32];
  std::snprintf(a, sizeof a, format, s.median);
  std::snprintf(b, sizeof b, format, s.low);
  std::snprintf(c, sizeof c, format, s.high);
  return std::string(a) + " (" + b + "-" + c + ")";
}

inline std::string DoorProgram(int argc, char** argv, int at) {
  return argc > at ? argv[at] : VORN_BINARY_DIR "/valdorin";
}
inline std::string SampleProgram() { return VORN_BINARY_DIR "/sample_system"; }

inline int MsLeft(Steady::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Time on the processor so far, in nanoseconds; -1 when unknown.
inline long long SchedNs(pid_t pid) {
  std::istringstream in(ReadText("/proc/" + std::to_string(pid) + "/schedstat"));
  long long ns = -1;
  in >> ns;
  return ns;
}

// How often the process has gone to sleep of its own accord: its wake-ups.
inline long long VoluntarySwitches(pid_t pid) {
  std::istringstream in(ReadText("/proc/" + std::to_string(pid) + "/status"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::atoll(line.c_str() + 24);
  }
  return -1;
}

// A sample host system in a scratch directory, the door copied in.
class SampleSystem {
 public:
  // False (with a message printed) when the programs are not built.
  bool Write(const std::string& door) {
    if (access(door.c_str(), X_OK) != 0 || access(SampleProgram().c_str(), X_OK) != 0) {
      std::printf("cannot run: %s or %s is not built\n", door.c_str(), SampleProgram().c_str());
      return false;
    }
    const std::string cmd = SampleProgram() + " " + root_.path() + " --remote >/dev/null";
    if (std::system(cmd.c_str()) != 0) {
      std::printf("cannot run: %s failed\n", cmd.c_str());
      return false;
    }
    // A link rather than a copy where it can be: a hundred doors then share
    // one program file in memory, as on a real host.
    std::error_code ec;
    std::filesystem::create_hard_link(door, Program(), ec);
    if (ec) std::filesystem::copy_file(door, Program(), ec);
    if (ec) {
      std::printf("cannot put %s into %s: %s\n", door.c_str(), DoorDir().c_str(),
                  ec.message().c_str());
      return false;
    }
    return true;
  }
  std::string Ra() const { return root_.path() + "/RA"; }
  std::string DoorDir() const { return root_.path() + "/door"; }
  std::string Program() const { return DoorDir() + "/valdorin"; }
  const test::TempDir& root() const { return root_; }

  // Starts the door on the system, the caller on a socket pair.
  std::unique_ptr<test::DoorProcess> Start(const std::vector<std::string>& env = {}) const {
    test::DoorProcessOptions o;
    o.program = Program();
    o.directory = Ra();
    o.env = env;
    o.env.push_back("RA=" + Ra());
    o.output_file = root_.path() + "/door.out";
    return std::make_unique<test::DoorProcess>(o);
  }

 private:
  test::TempDir root_;
};

// Reads what the door sends until `text` has come (looking only at what is
// new, so a long stream costs one pass); false when the time is up or the
// line closed.
inline bool ReadUntil(int fd, std::string& received, const std::string& text, int timeout_ms) {
  const auto deadline = Steady::now() + std::chrono::milliseconds(timeout_ms);
  std::size_t from = 0;
  std::vector<char> buf(1 << 16);
  for (;;) {
    const std::size_t at = received.find(text, from);
    if (at != std::string::npos) return true;
    from = received.size() >= text.size() ? received.size() - text.size() + 1 : 0;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, MsLeft(deadline)) <= 0) return false;
    const ssize_t n = read(fd, buf.data(), buf.size());
    if (n <= 0) return false;
    received.append(buf.data(), static_cast<std::size_t>(n));
  }
}

// Keeps reading what the door sends for `ms` milliseconds.
inline void ReadFor(int fd, std::string& received, int ms) {
  const auto deadline = Steady::now() + std::chrono::milliseconds(ms);
  char buf[4096];
  while (MsLeft(deadline) > 0) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, MsLeft(deadline)) <= 0) continue;
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) {
      // The door closed the line: nothing to read; wait out the time.
      pollfd none{-1, 0, 0};
      poll(&none, 0, MsLeft(deadline));
      return;
    }
    received.append(buf, static_cast<std::size_t>(n));
  }
}

}  // namespace vorn::bench
