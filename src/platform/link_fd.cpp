#include "platform/link_fd.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/signals.h"
#include "platform/tty_terminal.h"

namespace vorn {

namespace {

constexpr std::uint8_t kIac = telnet::kIac;

bool IsSocket(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

bool IsPipe(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode);
}

// Sets O_NONBLOCK and answers the flags it had, or -1.
int SetNonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return -1;
  if ((flags & O_NONBLOCK) == 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  return flags;
}

bool SameFile(int a, int b) {
  struct stat sa, sb;
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

bool SameTerminal(int a, int b) {
  struct stat sa, sb;
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_rdev == sb.st_rdev;
}

}  // namespace

bool SetCallerSocketOptions(int fd) {
  int domain = 0, type = 0;
  socklen_t len = sizeof domain;
  if (getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &len) != 0) return true;
  len = sizeof type;
  if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) != 0) return true;
  if ((domain != AF_INET && domain != AF_INET6) || type != SOCK_STREAM) return true;
  // Idle 30 s, then a probe every 10 s, six unanswered probes: about 90 s.
  // Unacknowledged output gives up after 90 s as well.
  const int on = 1, idle = 30, interval = 10, count = 6;
  const unsigned user_timeout_ms = 90 * 1000;
  bool ok = true;
  ok &= setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) == 0;
  ok &= setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle) == 0;
  ok &= setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval) == 0;
  ok &= setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count) == 0;
  ok &= setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &user_timeout_ms,
                   sizeof user_timeout_ms) == 0;
  ok &= setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0;
  return ok;
}

FdLink::FdLink(const FdLinkSetup& setup)
    : rfd_(setup.read_fd),
      wfd_(setup.write_fd),
      child_rfd_(setup.read_fd),
      child_wfd_(setup.write_fd),
      owns_(setup.owns_fds),
      telnet_(setup.telnet),
      now_us_(setup.now_us != nullptr ? setup.now_us : &CoarseMicros),
      tx_(new std::uint8_t[kTxCapacity]),
      rx_(new std::uint8_t[kRxCapacity]) {
  read_socket_ = IsSocket(rfd_);
  write_socket_ = wfd_ == rfd_ ? read_socket_ : IsSocket(wfd_);
  write_pipe_ = !write_socket_ && IsPipe(wfd_);
  terminal_ = isatty(wfd_) != 0;
  if (terminal_) {
    int lines = 0;
    modem_lines_ = ioctl(wfd_, TIOCMGET, &lines) == 0;
  }
  // The line on the sysop's own terminal takes the terminal from the
  // console first, so that the modes kept to put back are the terminal's
  // own, not the console's raw ones.
  GiveTerminalToLine(rfd_);
  if (wfd_ != rfd_) GiveTerminalToLine(wfd_);
  // One descriptor both read and written that is no terminal (looked at
  // above) has no modes to set.
  if (setup.raw_terminal && (rfd_ != wfd_ || terminal_)) {
    MakeRaw(rfd_, saved_modes_[0]);
    if (wfd_ != rfd_ && !SameTerminal(rfd_, wfd_)) MakeRaw(wfd_, saved_modes_[1]);
  }
  if (read_socket_) SetCallerSocketOptions(rfd_);
  if (write_socket_ && wfd_ != rfd_) SetCallerSocketOptions(wfd_);
  // Sockets are read and written with MSG_DONTWAIT; other descriptors need
  // O_NONBLOCK, which an inherited descriptor gets back at the end.
  if (!read_socket_) saved_rflags_ = SetNonBlocking(rfd_);
  if (!write_socket_ && wfd_ != rfd_) saved_wflags_ = SetNonBlocking(wfd_);
  if (modem_lines_) ReadModemLines();
  // A child program started by the door inherits the line.
  if (rfd_ <= 2 || wfd_ <= 2) {
    const bool one =
        rfd_ == wfd_ || ((fcntl(rfd_, F_GETFL) & O_ACCMODE) == O_RDWR && SameFile(rfd_, wfd_));
    const int r = fcntl(rfd_, F_DUPFD, 3);
    const int w = one ? r : fcntl(wfd_, F_DUPFD, 3);
    if (r >= 0 && w >= 0) {
      child_rfd_ = r;
      child_wfd_ = w;
    } else {
      if (r >= 0) close(r);
      if (w >= 0 && w != r) close(w);
    }
  }
  const int child_fds[] = {child_rfd_, child_wfd_};
  for (int k = 0; k < (child_wfd_ == child_rfd_ ? 1 : 2); ++k) {
    const int fd = child_fds[k];
    const int fdflags = fcntl(fd, F_GETFD);
    if (fdflags >= 0 && (fdflags & FD_CLOEXEC)) fcntl(fd, F_SETFD, fdflags & ~FD_CLOEXEC);
  }
  if (telnet_) {
    TelnetOpen(tn_, tn_reply_);
    QueueWire(tn_reply_.data(), tn_reply_.size());
    tn_reply_.clear();
    Flush();
  }
}

FdLink::~FdLink() {
  for (const SavedMode& m : saved_modes_) {
    if (m.fd >= 0) tcsetattr(m.fd, TCSANOW, &m.mode);
  }
  if (owns_) {
    // The door's own connection ends with the call, also for the copies
    // children inherited: a program left running in the background would
    // otherwise keep the caller connected after the door has gone.
    if (read_socket_) shutdown(rfd_, SHUT_RDWR);
    if (write_socket_ && wfd_ != rfd_) shutdown(wfd_, SHUT_RDWR);
    close(rfd_);
    if (wfd_ != rfd_) close(wfd_);
  } else {
    if (saved_rflags_ >= 0) fcntl(rfd_, F_SETFL, saved_rflags_);
    if (saved_wflags_ >= 0) fcntl(wfd_, F_SETFL, saved_wflags_);
  }
  if (child_rfd_ != rfd_ && child_rfd_ != wfd_) close(child_rfd_);
  if (child_wfd_ != wfd_ && child_wfd_ != rfd_ && child_wfd_ != child_rfd_) close(child_wfd_);
}

void FdLink::MakeRaw(int fd, SavedMode& saved) {
  termios mode;
  if (!isatty(fd) || tcgetattr(fd, &mode) != 0) return;
  termios raw = mode;
  cfmakeraw(&raw);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &raw) != 0) return;
  saved.fd = fd;
  saved.mode = mode;
}

// --- reading and writing the descriptors -------------------------------------

long FdLink::WriteSome(const std::uint8_t* bytes, std::size_t n) {
  ssize_t r;
  if (write_socket_) {
    r = send(wfd_, bytes, n, MSG_DONTWAIT | MSG_NOSIGNAL);
  } else if (write_pipe_) {
    // A pipe whose reader is gone raises SIGPIPE: hold it back for this write
    // and take it if this write raised it, so that the door sees EPIPE.
    sigset_t pipe_set, old_set, pending;
    sigemptyset(&pipe_set);
    sigaddset(&pipe_set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_set, &old_set);
    sigpending(&pending);
    const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
    r = write(wfd_, bytes, n);
    const int err = errno;
    if (r < 0 && err == EPIPE && !was_pending) {
      const timespec zero{};
      while (sigtimedwait(&pipe_set, nullptr, &zero) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_set, nullptr);
    errno = err;
  } else {
    r = write(wfd_, bytes, n);
  }
  if (r >= 0) return r;
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
  // EPIPE, ECONNRESET, EIO, ETIMEDOUT, ...: the line is gone.
  LoseCarrier();
  return -1;
}

long FdLink::ReadSome(std::uint8_t* bytes, std::size_t n) {
  const ssize_t r = read_socket_ ? recv(rfd_, bytes, n, MSG_DONTWAIT) : read(rfd_, bytes, n);
  if (r > 0) return r;
  if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
  // End of file, or ECONNRESET, EIO (the other end of a terminal closed), ...
  LoseCarrier();
  return -1;
}

void FdLink::LoseCarrier() {
  lost_ = true;
  // What could not be sent is dropped, as a modem drops it on hang-up.
  tx_head_ = tx_tail_ = 0;
  kernel_pending_ = false;
  progress_at_ = 0;
  wire_ = TelnetWire{};
}

void FdLink::NoteProgress() {
  progress_at_ = now_us_();
  kernel_look_us_ = kFirstKernelLookUs;
}

std::uint64_t FdLink::StallLeftUs() {
  if (!OutputPending()) return kNoWake;
  const std::uint64_t now = now_us_();
  if (progress_at_ == 0) progress_at_ = now;  // pending since about now
  const std::uint64_t waited = now - progress_at_;
  return waited >= kStallLimitUs ? 0 : kStallLimitUs - waited;
}

void FdLink::CheckStall() {
  if (!lost_ && StallLeftUs() == 0) LoseCarrier();
}

void FdLink::Flush() {
  while (tx_head_ < tx_tail_ && !lost_) {
    const long n = WriteSome(tx_.get() + tx_head_, tx_tail_ - tx_head_);
    if (n <= 0) break;
    if (telnet_) TrackWire(tx_.get() + tx_head_, static_cast<std::size_t>(n));
    tx_head_ += static_cast<std::size_t>(n);
    kernel_pending_ = true;
    kernel_left_ = 0x7FFFFFFF;  // the next look counts as the caller taking some
    NoteProgress();
  }
  if (tx_head_ == tx_tail_) tx_head_ = tx_tail_ = 0;
  // Try again once another threshold's worth is queued, not on every byte
  // while the kernel is full.
  flush_mark_ = queued() + kTxThreshold;
}

void FdLink::TrackWire(const std::uint8_t* p, std::size_t n) {
  const std::uint8_t* end = p + n;
  while (p < end) {
    if (wire_.at == TelnetWireAt::kData) {
      // Data bytes leave the tracker where it is: on to the next IAC.
      const void* hit = std::memchr(p, kIac, static_cast<std::size_t>(end - p));
      if (!hit) return;
      p = static_cast<const std::uint8_t*>(hit);
    }
    Feed(wire_, *p++);
  }
}

void FdLink::FillRx() {
  if (lost_) return;
  if (rx_head_ > 0) {
    // At most a few KiB, once per look at the kernel: the room to read is
    // always all that is free.
    std::memmove(rx_.get(), rx_.get() + rx_head_, rx_tail_ - rx_head_);
    rx_tail_ -= rx_head_;
    rx_head_ = 0;
  }
  const std::size_t room = kRxCapacity - rx_tail_;
  if (room == 0) {
    CheckHangup();
    return;
  }
  if (!telnet_) {
    const long n = ReadSome(rx_.get() + rx_tail_, room);
    if (n > 0) rx_tail_ += static_cast<std::size_t>(n);
    return;
  }
  // The telnet layer never makes more data than it takes, so `room` raw
  // bytes always fit.
  std::uint8_t raw[kRxCapacity];
  const long n = ReadSome(raw, room);
  if (n <= 0) return;
  rx_tail_ += TelnetDecode(tn_, raw, static_cast<std::size_t>(n), rx_.get() + rx_tail_, tn_reply_);
  if (!tn_reply_.empty()) {
    QueueWire(tn_reply_.data(), tn_reply_.size());
    tn_reply_.clear();
  }
}

void FdLink::CheckHangup() {
  pollfd p{rfd_, POLLRDHUP, 0};
  const short gone = POLLHUP | POLLRDHUP | POLLERR | POLLNVAL;
  if (poll(&p, 1, 0) > 0 && (p.revents & gone)) LoseCarrier();
}

void FdLink::ReadModemLines() {
  int lines = 0;
  if (ioctl(wfd_, TIOCMGET, &lines) == 0) dcd_ = (lines & TIOCM_CAR) != 0;
}

void FdLink::Refresh() {
  if (lost_) return;
  if (tx_head_ < tx_tail_) Flush();
  FillRx();
  if (modem_lines_) ReadModemLines();
  if (!lost_ && kernel_pending_) {
    int left = 0;
    // TIOCOUTQ and SIOCOUTQ are one request: what the terminal has still to
    // send, or what the peer has not yet received. A pipe answers FIONREAD
    // with what its reader has not yet taken.
    const unsigned long req = write_pipe_ ? FIONREAD : TIOCOUTQ;
    if (ioctl(wfd_, req, &left) != 0 || left < 0) left = 0;
    // Less held than at the last look: the caller took some. A kernel that
    // only frees whole buffers takes no more from us until then.
    if (left < kernel_left_) {
      NoteProgress();
    } else if (tx_head_ == tx_tail_ && kernel_look_us_ < kLastKernelLookUs) {
      kernel_look_us_ *= 2;
    }
    kernel_left_ = left;
    if (left == 0 && tx_head_ == tx_tail_) {
      kernel_pending_ = false;
      progress_at_ = 0;
    }
  }
  CheckStall();
}

// --- the Link operations ------------------------------------------------------

std::uint16_t FdLink::Status() {
  // Called for every byte the door sends, so it answers from cached state.
  // It looks at the kernel only when the coarse clock (read through the
  // vDSO, no system call) has ticked since the last look: every 1 to 4 ms.
  // Even that clock read is most of the cost of a call, so while calls come
  // faster than the clock ticks the clock is read only every kClockStride
  // calls; the first read that finds a new tick ends the stride, and Pump()
  // (before every wait of the door) makes the next call look at once.
  if (clock_skip_ > 0) {
    --clock_skip_;
  } else {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    if (now.tv_nsec != last_refresh_.tv_nsec || now.tv_sec != last_refresh_.tv_sec) {
      last_refresh_ = now;
      Refresh();
    } else {
      clock_skip_ = kClockStride - 1;
    }
  }
  std::uint16_t bits = 0;
  if (CarrierUp()) bits |= kStatusCarrier;
  if (rx_head_ < rx_tail_) bits |= kStatusDataReady;
  if (tx_head_ == tx_tail_ && !kernel_pending_) bits |= kStatusOutputEmpty;
  return bits;
}

std::uint8_t FdLink::Receive() {
  for (;;) {
    if (rx_head_ < rx_tail_) return rx_[rx_head_++];
    if (!CarrierUp()) return 0;
    Flush();
    FillRx();
    if (rx_head_ < rx_tail_) continue;
    if (!CarrierUp()) return 0;
    // A hang-up or a request to end: no byte is coming for the door.
    if (EndingSignalled()) return 0;
    pollfd p[3] = {{rfd_, POLLIN, 0}, {SignalWakeFd(), POLLIN, 0}, {wfd_, POLLOUT, 0}};
    const nfds_t count = tx_head_ < tx_tail_ ? 3 : 2;
    // A device with modem lines is looked at regularly for DCD; other lines
    // wake the poll themselves when they hang up.
    poll(p, count, modem_lines_ ? static_cast<int>(kCarrierLookUs / 1000) : -1);
    if (p[1].revents & POLLIN) TakeSignalWake();
    if (modem_lines_) ReadModemLines();
  }
}

bool FdLink::MakeRoom(std::size_t need) {
  for (;;) {
    if (!CarrierUp()) {
      // Waiting ends with the carrier; what was queued is dropped.
      tx_head_ = tx_tail_ = 0;
      return false;
    }
    if (tx_tail_ + need <= kTxCapacity) return true;
    // After a hang-up or a request to end, output that does not fit is
    // dropped rather than waited for: the call monitor ends the call at the
    // next poll, which the output device makes after every piece.
    if (EndingSignalled()) return false;
    if (tx_head_ > 0) {
      CompactTx();
      continue;
    }
    Flush();
    if (!lost_ && tx_head_ == 0 && tx_tail_ + need > kTxCapacity) WaitWritable();
  }
}

void FdLink::CompactTx() {
  std::memmove(tx_.get(), tx_.get() + tx_head_, tx_tail_ - tx_head_);
  tx_tail_ -= tx_head_;
  tx_head_ = 0;
}

void FdLink::WaitWritable() {
  // Wakes for room to write, for a hang-up on the reading side (which the
  // writing side may not report while the peer's window is shut), for a
  // signal that asks the door to end, when a serial line's carrier is due
  // for a look, and when the caller has taken nothing for as long as a line
  // may hold output: then the line counts as hung up.
  std::uint64_t wait_us = StallLeftUs();
  if (modem_lines_ && kCarrierLookUs < wait_us) wait_us = kCarrierLookUs;
  if (wait_us == 0) {
    CheckStall();
    return;
  }
  pollfd p[3] = {{wfd_, POLLOUT, 0}, {rfd_, POLLRDHUP, 0}, {SignalWakeFd(), POLLIN, 0}};
  const int r = poll(p, SignalWakeFd() >= 0 ? 3 : 2, static_cast<int>((wait_us + 999) / 1000));
  if (r > 0 && (p[2].revents & POLLIN)) TakeSignalWake();
  if (r > 0 && (p[1].revents & (POLLHUP | POLLRDHUP | POLLERR))) {
    // Data still unread may sit before the end of file: read it out first.
    FillRx();
    if (!lost_) CheckHangup();
  }
  if (modem_lines_) ReadModemLines();
  CheckStall();
}

void FdLink::Send(std::uint8_t byte) {
  // The per-byte path: the position is kept in a local, since a store
  // through a byte pointer would otherwise make the compiler reload every
  // member after it.
  if (lost_) return;
  std::size_t tail = tx_tail_;
  if (tail + 2 > kTxCapacity) {
    if (!MakeRoom(2)) return;
    tail = tx_tail_;
  }
  std::uint8_t* tx = tx_.get();
  tx[tail++] = byte;
  if (telnet_ && byte == kIac) tx[tail++] = kIac;
  tx_tail_ = tail;
  if (tail - tx_head_ >= flush_mark_) Flush();
}

void FdLink::Send(const std::uint8_t* bytes, std::size_t n) {
  while (n > 0 && !lost_) {
    if (tx_tail_ + 2 > kTxCapacity && !MakeRoom(2)) return;
    const std::size_t room = kTxCapacity - tx_tail_;
    std::size_t piece;
    if (telnet_) {
      // Every byte may double: take as many as fit at worst.
      piece = n < room / 2 ? n : room / 2;
      tx_tail_ += TelnetEscape(bytes, piece, tx_.get() + tx_tail_);
    } else {
      piece = n < room ? n : room;
      std::memcpy(tx_.get() + tx_tail_, bytes, piece);
      tx_tail_ += piece;
    }
    bytes += piece;
    n -= piece;
    if (queued() >= flush_mark_) Flush();
  }
}

void FdLink::QueueWire(const std::uint8_t* bytes, std::size_t n) {
  // Negotiation answers never wait: with the buffer full (a caller who reads
  // nothing) they are dropped whole rather than stall the reading side.
  if (lost_) return;
  if (tx_tail_ + n > kTxCapacity && tx_head_ > 0) CompactTx();
  if (tx_tail_ + n > kTxCapacity) return;
  std::memcpy(tx_.get() + tx_tail_, bytes, n);
  tx_tail_ += n;
}

void FdLink::Purge() {
  if (telnet_) {
    // Data goes, but a sequence already half written is completed and
    // negotiation commands not yet sent are kept: cutting either would leave
    // the caller's telnet reading the stream wrongly.
    std::size_t w = tx_head_;
    // Where an IAC of these bytes was kept: it goes again when the next byte
    // makes the two of them a doubled data byte.
    constexpr std::size_t kNone = ~std::size_t{0};
    std::size_t opened = kNone;
    TelnetWire wire = wire_;
    for (std::size_t i = tx_head_; i < tx_tail_; ++i) {
      const std::uint8_t b = tx_[i];
      switch (Feed(wire, b)) {
        case TelnetWireStep::kData:
          break;
        case TelnetWireStep::kIac:
          opened = w;
          tx_[w++] = b;
          break;
        case TelnetWireStep::kDoubled:
          // The half already written is completed; a whole one goes.
          if (opened == kNone) {
            tx_[w++] = b;
          } else {
            w = opened;
          }
          opened = kNone;
          break;
        case TelnetWireStep::kCommand:
          tx_[w++] = b;
          opened = kNone;
          break;
      }
    }
    tx_tail_ = w;
    if (tx_head_ == tx_tail_) tx_head_ = tx_tail_ = 0;
  } else {
    tx_head_ = tx_tail_ = 0;
  }
  flush_mark_ = queued() + kTxThreshold;
  if (terminal_) tcflush(wfd_, TCOFLUSH);
}

void FdLink::SetDtr(bool raise) {
  if (modem_lines_) {
    int dtr = TIOCM_DTR;
    ioctl(wfd_, raise ? TIOCMBIS : TIOCMBIC, &dtr);
    return;
  }
  if (raise || lost_) return;
  // No modem to hang up: end the connection. A socket is shut down, so the
  // caller sees the end at once; any other line is given up.
  if (read_socket_) shutdown(rfd_, SHUT_RDWR);
  if (write_socket_ && wfd_ != rfd_) shutdown(wfd_, SHUT_RDWR);
  LoseCarrier();
}

void FdLink::Break(bool on) {
  if (terminal_) ioctl(wfd_, on ? TIOCSBRK : TIOCCBRK);
}

void FdLink::Pump() {
  Flush();
  // The idle wait pumps the line when it wakes: whatever woke it (bytes from
  // the caller, a hang-up) shows in the very next Status, even within the
  // same clock tick.
  last_refresh_ = timespec{};
  clock_skip_ = 0;
  ++pumps_;
}

std::uint64_t FdLink::ViewEpoch() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  // Both parts only grow, so the sum moves whenever either does.
  return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u +
         static_cast<std::uint64_t>(now.tv_nsec) + pumps_;
}

int FdLink::WaitFd() const { return lost_ ? -1 : rfd_; }

int FdLink::WriteWaitFd() const { return HoldsOutput() ? wfd_ : -1; }

std::uint64_t FdLink::NextLookInUs() {
  if (lost_) return kNoWake;
  std::uint64_t wait = modem_lines_ ? kCarrierLookUs : kNoWake;
  // While the kernel alone holds output, nothing wakes the door when the
  // caller takes it.
  if (kernel_pending_ && tx_head_ == tx_tail_ && kernel_look_us_ < wait) wait = kernel_look_us_;
  const std::uint64_t stall = StallLeftUs();
  return stall < wait ? stall : wait;
}

std::string FdLink::ChildSpec() const {
  std::string line_value = "fd:" + std::to_string(child_rfd_);
  if (child_wfd_ != child_rfd_) line_value += ":" + std::to_string(child_wfd_);
  if (telnet_) line_value += ",telnet";
  return line_value;
}

}  // namespace vorn
