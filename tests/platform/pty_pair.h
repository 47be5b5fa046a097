// A pseudo-terminal for tests of the terminal devices: the device under test
// works on the slave side; the test reads what it wrote and types keys on the
// master side. A thread keeps reading the master, as a terminal would, so a
// large frame never blocks the writer.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/tty_terminal.h"

namespace vorn::test {

class PtyPair {
 public:
  explicit PtyPair(int rows = 25, int cols = 80) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) throw std::runtime_error("openpty");
    tcgetattr(slave_, &original_);
    if (pipe(wake_) != 0) throw std::runtime_error("pipe");
    reader_ = std::thread([this] { ReadMaster(); });
  }
  ~PtyPair() {
    StopReader();
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
    close(wake_[0]);
    close(wake_[1]);
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  int master() const { return master_; }
  int slave() const { return slave_; }
  const termios& original() const { return original_; }

  // A terminal on the slave side, not owning the descriptor.
  std::shared_ptr<TtyTerminal> Terminal() const {
    auto t = std::make_shared<TtyTerminal>();
    t->fd = slave_;
    return t;
  }

  // Everything written to the slave since the last call. A marker written
  // after it tells when all of it has come through, without waiting for time
  // to pass.
  std::string Drain() {
    static const std::string kMarker = "\x1b_drain-marker\x1b\\";
    if (write(slave_, kMarker.data(), kMarker.size()) != static_cast<ssize_t>(kMarker.size())) {
      throw std::runtime_error("marker write");
    }
    std::unique_lock<std::mutex> lock(mutex_);
    std::size_t at = std::string::npos;
    const bool ok = arrived_.wait_for(lock, std::chrono::seconds(10), [&] {
      at = got_.find(kMarker);
      return at != std::string::npos;
    });
    if (!ok) throw std::runtime_error("drain: no marker");
    std::string out = got_.substr(0, at);
    got_.erase(0, at + kMarker.size());
    return out;
  }

  // Types bytes on the terminal's keyboard.
  void TypeNoWait(const std::string& bytes) {
    if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      throw std::runtime_error("type");
    }
  }

  // Types bytes and waits until the slave side can read all of them (nobody
  // may be reading the slave meanwhile).
  void Type(const std::string& bytes) {
    int before = 0;
    ioctl(slave_, FIONREAD, &before);
    TypeNoWait(bytes);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      int avail = 0;
      ioctl(slave_, FIONREAD, &avail);
      if (avail >= before + static_cast<int>(bytes.size())) return;
      if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("type: not arrived");
      std::this_thread::yield();
    }
  }

  void Resize(int rows, int cols) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ioctl(master_, TIOCSWINSZ, &ws);
  }

  // The terminal hangs up.
  void CloseMaster() {
    StopReader();
    close(master_);
    master_ = -1;
  }

 private:
  void ReadMaster() {
    for (;;) {
      pollfd p[2] = {{master_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      if (poll(p, 2, -1) < 0) continue;
      if (p[1].revents) return;
      if (!(p[0].revents & POLLIN)) {
        if (p[0].revents) return;
        continue;
      }
      char buf[65536];
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) return;
      std::lock_guard<std::mutex> lock(mutex_);
      got_.append(buf, static_cast<std::size_t>(n));
      arrived_.notify_all();
    }
  }

  void StopReader() {
    if (!reader_.joinable()) return;
    const char x = 'x';
    if (write(wake_[1], &x, 1) != 1) {
    }
    reader_.join();
  }

  int master_ = -1, slave_ = -1;
  int wake_[2] = {-1, -1};
  termios original_{};
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::string got_;
};

inline bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace vorn::test
