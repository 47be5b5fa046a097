// The sysop's keyboard on a terminal: raw bytes from the terminal through
// the key decoder into a small queue of PC keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "console/key_decoder.h"
#include "platform/platform.h"
#include "platform/tty_terminal.h"

namespace vorn {

class TtyKeyboard final : public Keyboard {
 public:
  // The terminal is read only while it is taken (raw mode). `now` gives the
  // time for the refresh limit and the lone ESC.
  explicit TtyKeyboard(std::shared_ptr<TtyTerminal> term, MicrosFn now = &MonotonicMicros);

  bool KeyWaiting() override;
  // Waits for a key. A request to end (SIGTERM, SIGHUP) or a terminal that
  // has gone while it waits ends the program in order: no key can come.
  PcKey ReadKey() override;
  std::uint8_t ShiftFlags() override { return shift_flags_; }
  int WaitFd() const override;
  std::uint64_t NextLookInUs() override;
  void Pump() override {
    next_fill_ = next_mode_look_ = 0;
    ++pumps_;
  }
  // Moves with every millisecond, the interval at which KeyWaiting reads
  // the device, and with every Pump.
  std::uint64_t ViewEpoch() override { return now_() / kRefreshInterval + pumps_; }

  // The device is read at most this often from KeyWaiting.
  static constexpr std::uint64_t kRefreshInterval = 1000;
  // The terminal's modes are looked at this often while keys are polled,
  // and at every wake of the idle wait, so that modes another program set
  // under the door are put back (a continue after a stop puts them back at
  // once).
  static constexpr std::uint64_t kModeLookInterval = 100000;
  // A lone ESC is the ESC key when nothing follows within this time.
  static constexpr std::uint64_t kEscWait = 25000;

 private:
  void Fill(std::uint64_t now);
  void DecodePending(bool more_may_follow);
  // Microseconds at `now` until the lone-ESC wait for the pending bytes is
  // over, 0 when it is.
  std::uint64_t EscWaitLeft(std::uint64_t now) const;
  bool QueueFull() const { return count_ == kQueueSize; }
  // Bytes from the terminal that are not keys yet.
  std::size_t Pending() const { return scan_.length + read_n_; }

  static constexpr std::size_t kQueueSize = 64;
  static constexpr std::size_t kPendingSize = 64;

  std::shared_ptr<TtyTerminal> term_;
  MicrosFn now_;
  PcKey queue_[kQueueSize];
  std::size_t head_ = 0, count_ = 0;
  KeyScan scan_;                        // bytes not yet a whole key
  std::uint8_t read_[kPendingSize]{};   // bytes read and not yet fed to the
  std::size_t read_n_ = 0;              // scan (the queue filled up)
  std::uint64_t pending_since_ = 0;     // when the last bytes arrived
  std::uint64_t next_fill_ = 0;
  std::uint64_t next_mode_look_ = 0;
  std::uint64_t pumps_ = 0;
  std::uint8_t shift_flags_ = 0;
};

}  // namespace vorn
