// Helpers for testing the caller's line against real descriptors.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace vorn::test {

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const std::string& name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name.c_str())) old_ = old;
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// Waits for something a real device or another process does: looks at
// `done` each time the link's descriptors (or `fd`) stir, for at most
// `limit`. Answers whether it came.
inline bool WaitFor(const std::function<bool()>& done, Link* link = nullptr, int fd = -1,
                    std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    pollfd p[2];
    nfds_t n = 0;
    if (link && link->WaitFd() >= 0) p[n++] = {link->WaitFd(), POLLIN, 0};
    if (fd >= 0) p[n++] = {fd, POLLIN, 0};
    // Short: the link also changes state on its own clock (the kernel's
    // output queue, a refresh per tick).
    poll(p, n, 2);
  }
  return true;
}

// Reads exactly `n` bytes from `fd` (blocking descriptor), or fewer at end of
// file or after `limit`.
inline std::string ReadExactly(int fd, std::size_t n,
                               std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  std::string got;
  const auto end = std::chrono::steady_clock::now() + limit;
  while (got.size() < n && std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    char buf[65536];
    const std::size_t want = std::min(sizeof buf, n - got.size());
    const ssize_t r = read(fd, buf, want);
    if (r <= 0) break;
    got.append(buf, static_cast<std::size_t>(r));
  }
  return got;
}

// A string literal with its NUL bytes.
template <std::size_t N>
std::string Bin(const char (&s)[N]) {
  return std::string(s, N - 1);
}

inline void WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t r = write(fd, bytes.data() + done, bytes.size() - done);
    if (r <= 0) return;
    done += static_cast<std::size_t>(r);
  }
}

inline void SendText(Link& link, const std::string& s) {
  link.Send(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

// Takes what the door has received until `n` bytes came or the line dropped.
inline std::string ReceiveText(Link& link, std::size_t n) {
  std::string got;
  while (got.size() < n) {
    const std::uint8_t b = link.Receive();
    if ((link.Status() & kStatusCarrier) == 0 && b == 0) break;
    got.push_back(static_cast<char>(b));
  }
  return got;
}

}  // namespace vorn::test
