// The caller's line on file descriptors: the one Link every backend (serial
// device, terminal, standard I/O, inherited descriptor, accepted connection)
// is built on, with the buffers a FOSSIL driver keeps.
//
// Output is appended to a transmit buffer and written out without blocking:
// when it grows by a threshold, on Pump(), and when Status() refreshes. Send
// waits only while that buffer is full. Input is read without blocking into
// a receive buffer (through the telnet layer when the line speaks it).
// Status() is called by every poll of the door, so it reads cached state and
// asks the kernel at most once per coarse clock tick (about a millisecond);
// Pump(), which the door calls before it waits, makes the next Status() ask
// at once. What the door sends asks only CarrierSeen(), the cached carrier.
#pragma once

#include <termios.h>
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "wire/telnet.h"

namespace vorn {

struct FdLinkSetup {
  int read_fd = -1;
  int write_fd = -1;             // may be the same as read_fd
  bool telnet = false;
  bool owns_fds = false;         // the link opened them and closes them at the end
  // A terminal that the link did not configure itself is put in raw mode and
  // given back as it was at the end.
  bool raw_terminal = false;
  // Monotonic microseconds for the wait for a caller who takes nothing;
  // null: the kernel's coarse clock.
  std::uint64_t (*now_us)() = nullptr;
};

class FdLink : public Link {
 public:
  static constexpr std::size_t kTxCapacity = 64 * 1024;
  // Output is written out each time this much more has been queued (and
  // within about a millisecond in any case, when Status next looks at the
  // kernel, or before the door waits). Half the buffer: every write is a
  // system call and a wake-up of the caller's side, so a long display makes
  // a quarter of the writes that 8 KiB pieces made, and the other half
  // still takes the door's output while the kernel is full.
  static constexpr std::size_t kTxThreshold = 32 * 1024;
  static constexpr std::size_t kRxCapacity = 4 * 1024;
  // Output the caller takes no byte of for this long makes the line count as
  // hung up, whatever it runs on: as long as a TCP connection's user
  // time-out allows (SetCallerSocketOptions).
  static constexpr std::uint64_t kStallLimitUs = 90ull * 1000 * 1000;
  // A serial line raises no event when its carrier drops: DCD is read again
  // at least this often while the door waits.
  static constexpr std::uint64_t kCarrierLookUs = 1000 * 1000;

  explicit FdLink(const FdLinkSetup& setup);
  ~FdLink() override;
  FdLink(const FdLink&) = delete;
  FdLink& operator=(const FdLink&) = delete;

  std::uint16_t Status() override;
  bool CarrierSeen() override { return CarrierUp(); }
  std::uint8_t Receive() override;
  void Send(std::uint8_t byte) override;
  void Send(const std::uint8_t* bytes, std::size_t n) override;
  void Purge() override;
  void SetDtr(bool raise) override;
  void Break(bool on) override;
  void Pump() override;
  int WaitFd() const override;
  bool HoldsOutput() const override { return !lost_ && tx_head_ < tx_tail_; }
  int WriteWaitFd() const override;
  std::uint64_t NextLookInUs() override;
  std::string ChildSpec() const override;
  // Moves with the coarse clock's tick, at which Status looks at the kernel
  // again, and with every Pump.
  std::uint64_t ViewEpoch() override;

  // What the line runs on, for the opener and for tests.
  bool has_modem_lines() const { return modem_lines_; }
  bool speaks_telnet() const { return telnet_; }
  std::size_t queued() const { return tx_tail_ - tx_head_; }

 private:
  bool CarrierUp() const { return !lost_ && dcd_; }
  void Refresh();
  void Flush();
  void FillRx();
  void CheckHangup();
  void ReadModemLines();
  void LoseCarrier();
  bool MakeRoom(std::size_t need);
  void CompactTx();
  void WaitWritable();
  bool OutputPending() const { return tx_head_ < tx_tail_ || kernel_pending_; }
  void NoteProgress();
  void CheckStall();
  std::uint64_t StallLeftUs();
  void QueueWire(const std::uint8_t* bytes, std::size_t n);
  void TrackWire(const std::uint8_t* bytes, std::size_t n);
  long WriteSome(const std::uint8_t* bytes, std::size_t n);
  long ReadSome(std::uint8_t* bytes, std::size_t n);

  int rfd_, wfd_;
  // What a child program inherits: the same descriptors, or duplicates above
  // 2 where the line is on the standard streams, which a child gets from the
  // console instead.
  int child_rfd_, child_wfd_;
  bool owns_;
  bool telnet_;
  bool read_socket_ = false, write_socket_ = false;
  bool write_pipe_ = false;       // writing may raise SIGPIPE
  bool terminal_ = false;         // the write side is a terminal (flush, break)
  bool modem_lines_ = false;      // the terminal reports DCD and takes DTR
  bool lost_ = false;             // hang-up, end of file or a dead descriptor: sticky
  bool dcd_ = true;               // DCD as last read; always true without modem lines
  bool kernel_pending_ = false;   // the kernel may still hold output we wrote
  int kernel_left_ = 0;           // what it held at the last look
  // How soon to look again while only the kernel holds output (nothing tells
  // when the caller takes it): short at first, longer while nothing moves.
  static constexpr std::uint64_t kFirstKernelLookUs = 2000;
  static constexpr std::uint64_t kLastKernelLookUs = 64000;
  std::uint64_t kernel_look_us_ = kFirstKernelLookUs;
  std::uint64_t (*now_us_)();
  std::uint64_t progress_at_ = 0; // when the caller last took output; 0: none pending
  timespec last_refresh_{};      // coarse clock at the last look at the kernel
  static constexpr int kClockStride = 16;
  int clock_skip_ = 0;            // Status calls left before the clock is read again
  std::uint64_t pumps_ = 0;

  // Terminal modes and descriptor flags to put back at the end.
  struct SavedMode {
    int fd = -1;
    termios mode{};
  };
  void MakeRaw(int fd, SavedMode& saved);
  SavedMode saved_modes_[2];
  int saved_rflags_ = -1, saved_wflags_ = -1;

  std::unique_ptr<std::uint8_t[]> tx_;
  std::size_t tx_head_ = 0, tx_tail_ = 0;
  std::size_t flush_mark_ = kTxThreshold;  // queued bytes at which Send writes out
  // Where the bytes written so far leave the telnet command stream.
  TelnetWire wire_;

  std::unique_ptr<std::uint8_t[]> rx_;
  std::size_t rx_head_ = 0, rx_tail_ = 0;

  TelnetState tn_;
  std::vector<std::uint8_t> tn_reply_;
};

// Turns on keepalive probes with short intervals, a user time-out and
// TCP_NODELAY on a TCP socket, so that a caller who vanishes without closing
// becomes a lost carrier within about two minutes. Does nothing on other
// descriptors. False when the options could not be set on a TCP socket.
bool SetCallerSocketOptions(int fd);

}  // namespace vorn
