#include "platform/tty_keyboard.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>

#include "platform/ending.h"
#include "platform/platform.h"
#include "platform/signals.h"

namespace vorn {

TtyKeyboard::TtyKeyboard(std::shared_ptr<TtyTerminal> term, MicrosFn now)
    : term_(std::move(term)), now_(now) {}

bool TtyKeyboard::KeyWaiting() {
  // On the per-byte key poll path: the queue first, the device at most once
  // a millisecond (one read(2) that never blocks).
  if (count_ > 0) return true;
  if (!term_->taken || term_->gone) return false;
  const std::uint64_t now = now_();
  if (now < next_fill_) return false;
  next_fill_ = now + kRefreshInterval;
  Fill(now);
  return count_ > 0;
}

void TtyKeyboard::Fill(std::uint64_t now) {
  const bool look = now >= next_mode_look_;
  if (look) next_mode_look_ = now + kModeLookInterval;
  KeepTerminalModes(*term_, look);
  // While the queue is full the bytes stay with the terminal.
  if (!QueueFull() && Pending() < kPendingSize) {
    const ssize_t n = read(term_->fd, read_ + read_n_, kPendingSize - Pending());
    if (n > 0) {
      read_n_ += static_cast<std::size_t>(n);
      pending_since_ = now;
    } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      term_->gone = true;
    }
  }
  DecodePending(EscWaitLeft(now) > 0);
}

std::uint64_t TtyKeyboard::EscWaitLeft(std::uint64_t now) const {
  const std::uint64_t waited = now - pending_since_;
  return waited >= kEscWait ? 0 : kEscWait - waited;
}

void TtyKeyboard::DecodePending(bool more_may_follow) {
  // Answers the scan still holds come first (the queue may have filled up
  // before they were taken), then the bytes read, then, when no more may
  // follow, what is left resolves.
  bool answers_held = true;
  std::size_t fed = 0;
  while (!QueueFull()) {
    KeyStep step;
    if (answers_held) {
      step = Next(scan_);
    } else if (fed < read_n_) {
      step = Feed(scan_, read_[fed++]);
    } else if (!more_may_follow && scan_.length > 0) {
      step = Flush(scan_);
    } else {
      break;
    }
    answers_held = step.kind != KeyStepKind::kPartial;
    if (step.kind == KeyStepKind::kKey) {
      queue_[(head_ + count_) % kQueueSize] = step.key;
      ++count_;
    }
  }
  std::memmove(read_, read_ + fed, read_n_ - fed);
  read_n_ -= fed;
}

PcKey TtyKeyboard::ReadKey() {
  for (;;) {
    if (count_ > 0) {
      const PcKey k = queue_[head_];
      head_ = (head_ + 1) % kQueueSize;
      --count_;
      shift_flags_ = k.shift_flags;
      return k;
    }
    if (TerminateSignalled() || HangupSignalled() || term_->gone) Halt(0);
    const std::uint64_t now = now_();
    Fill(now);
    if (count_ > 0) continue;
    // Wait for the terminal; with half a sequence, only until the lone-ESC
    // wait is over. Nothing else is due while the sysop's own prompt reads
    // the keyboard here: the call monitor does not run meanwhile. A signal
    // that asks the door to end wakes the wait through the signal pipe, also
    // one that came just after the look at the flags above.
    int timeout = -1;
    if (Pending() > 0) timeout = static_cast<int>((EscWaitLeft(now) + 999) / 1000);
    pollfd set[2] = {{term_->fd, POLLIN, 0}, {SignalWakeFd(), POLLIN, 0}};
    const pollfd& p = set[0];
    const int r = poll(set, SignalWakeFd() >= 0 ? 2 : 1, timeout);
    if (r > 0 && (set[1].revents & POLLIN)) TakeSignalWake();
    if (r == 0 && Pending() > 0) {
      // The wait is over in real time, whatever the clock says.
      DecodePending(false);
    } else if (r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
      // Hung up: what the terminal still held is taken first, then it has gone.
      Fill(now_());
      DecodePending(false);
      if (count_ == 0) term_->gone = true;
    }
  }
}

std::uint64_t TtyKeyboard::NextLookInUs() {
  // Half a key sequence becomes keys when the lone-ESC wait is over.
  if (Pending() == 0 || !term_->taken || term_->gone) return kNoWake;
  return EscWaitLeft(now_());
}

int TtyKeyboard::WaitFd() const { return term_->taken && !term_->gone ? term_->fd : -1; }

}  // namespace vorn
