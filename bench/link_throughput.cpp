// How fast the door's output reaches the caller over a socket link: a socket
// pair with a reader thread draining the caller's end, the door sending the
// way the FOSSIL layer does (a status look and a Send for every byte) and in
// blocks. Prints each rate against the target.
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "platform/link_fd.h"

using namespace vorn;

namespace {

constexpr double kTargetMBps = 50.0;

enum class Mode { kPerByte, kBlocks };

double Run(Mode mode, bool telnet, std::size_t total) {
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return 0;
  std::size_t received = 0;
  std::thread reader([&] {
    std::vector<char> buf(256 * 1024);
    for (;;) {
      const ssize_t r = read(sv[1], buf.data(), buf.size());
      if (r <= 0) break;
      received += static_cast<std::size_t>(r);
    }
  });
  constexpr std::size_t kBlock = 4096;  // a power of two: the byte loop masks, never divides
  std::vector<std::uint8_t> block(kBlock);
  for (std::size_t i = 0; i < kBlock; ++i) block[i] = static_cast<std::uint8_t>('A' + i % 26);

  const auto start = std::chrono::steady_clock::now();
  {
    FdLinkSetup setup;
    setup.read_fd = setup.write_fd = sv[0];
    setup.telnet = telnet;
    setup.owns_fds = true;  // closing it ends the reader
    FdLink link(setup);
    if (mode == Mode::kPerByte) {
      for (std::size_t i = 0; i < total; ++i) {
        if (link.Status() & kStatusCarrier) link.Send(block[i & (kBlock - 1)]);
      }
    } else {
      for (std::size_t sent = 0; sent < total; sent += kBlock) {
        if (link.Status() & kStatusCarrier) link.Send(block.data(), kBlock);
      }
    }
    while (link.queued() > 0) {
      link.Pump();
      link.Status();
    }
  }
  reader.join();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  close(sv[1]);
  const double mb = static_cast<double>(received) / 1e6;
  return mb / seconds;
}

}  // namespace

int main() {
  const std::size_t total = 256u * 1024 * 1024;
  struct Case {
    const char* name;
    Mode mode;
    bool telnet;
  } cases[] = {
      {"per byte, status each byte (the door's path)", Mode::kPerByte, false},
      {"per byte, telnet", Mode::kPerByte, true},
      {"4 KiB blocks", Mode::kBlocks, false},
      {"4 KiB blocks, telnet", Mode::kBlocks, true},
  };
  bool all_met = true;
  std::printf("link throughput to a socket, %zu MiB each, target > %.0f MB/s\n", total >> 20,
              kTargetMBps);
  for (const Case& c : cases) {
    const double rate = Run(c.mode, c.telnet, total);
    const bool met = rate > kTargetMBps;
    all_met &= met;
    std::printf("  %-48s %9.1f MB/s  %s\n", c.name, rate, met ? "met" : "MISSED");
  }
  return all_met ? 0 : 1;
}
