#include "link/charset_layer.h"

#include "platform/signals.h"

namespace vorn {

namespace {

constexpr std::uint8_t kEsc = 0x1B;
// Digits a row or column may have; more make no answer.
constexpr int kMaxDigits = 10;

bool IsDigit(std::uint8_t b) { return b >= '0' && b <= '9'; }

}  // namespace

// --- the probe ------------------------------------------------------------------

void ProbeAnswer::Drop(std::string& keys) {
  keys += held_;
  held_.clear();
  state_ = 0;
}

void ProbeAnswer::GiveUp(std::string& keys) { Drop(keys); }

ProbeAnswer::Result ProbeAnswer::Take(std::uint8_t b, std::string& keys) {
  switch (state_) {
    case 0:
      if (b == kEsc) {
        held_.push_back(static_cast<char>(b));
        state_ = 1;
      } else {
        keys.push_back(static_cast<char>(b));
      }
      return Result::kNone;
    case 1:
      if (b == '[') {
        held_.push_back(static_cast<char>(b));
        state_ = 2;
        return Result::kNone;
      }
      break;
    case 2:
    case 4:
      if (IsDigit(b)) {
        held_.push_back(static_cast<char>(b));
        digits_ = 1;
        column_ = b - '0';
        ++state_;
        return Result::kNone;
      }
      break;
    case 3:
    case 5:
      if (IsDigit(b) && digits_ < kMaxDigits) {
        held_.push_back(static_cast<char>(b));
        ++digits_;
        column_ = column_ * 10 + (b - '0');
        return Result::kNone;
      }
      if (state_ == 3 && b == ';') {
        held_.push_back(static_cast<char>(b));
        state_ = 4;
        return Result::kNone;
      }
      if (state_ == 5 && b == 'R') {
        // The report: the probe's character began in column 1. Absurd
        // numbers are an answer too, and no UTF-8 one.
        held_.clear();
        state_ = 0;
        return column_ == 2 ? Result::kUtf8 : Result::kCp437;
      }
      break;
  }
  // Not the answer after all: what was held is the caller's, and this byte
  // is looked at afresh (it may begin the answer).
  Drop(keys);
  return Take(b, keys);
}

ProbeResult ProbeCharset(Link& line, Clock& clock) {
  ProbeResult r;
  line.Send(reinterpret_cast<const std::uint8_t*>(kCharsetProbe), sizeof kCharsetProbe - 1);
  line.Pump();
  ProbeAnswer answer;
  const std::uint32_t start = clock.Ticks();
  for (;;) {
    while (r.keys.size() < kCharsetProbeKeep && (line.Status() & kStatusDataReady) != 0) {
      switch (answer.Take(line.Receive(), r.keys)) {
        case ProbeAnswer::Result::kUtf8:
          r.set = CallerCharset::kUtf8;
          return r;
        case ProbeAnswer::Result::kCp437:
          return r;
        case ProbeAnswer::Result::kNone:
          break;
      }
    }
    if (r.keys.size() >= kCharsetProbeKeep) break;
    // A hang-up or a request to end: no answer is coming.
    if ((line.Status() & kStatusCarrier) == 0 || EndingSignalled()) break;
    // Ticks restart at midnight; a clock set back ends the wait at once.
    const std::uint32_t now = clock.Ticks();
    if (TicksAhead(start, now) >= kCharsetProbeTicks) break;
    // Until the caller's next byte, a hang-up, or the end of the time the
    // probe waits for an answer; the probe goes out meanwhile.
    WakeTime wake(now);
    wake.AfterTicks(start, kCharsetProbeTicks);
    WaitOnLine(line, clock, true, wake);
  }
  answer.GiveUp(r.keys);
  return r;
}

// --- the layer ---------------------------------------------------------------

CharsetLayer::CharsetLayer(CallerCharset set, const std::string& keys)
    : set_(set), out_(new std::uint8_t[Utf8Output::Room(kPiece)]) {
  for (char c : keys) {
    const auto b = static_cast<std::uint8_t>(c);
    Keep(set_ == CallerCharset::kUtf8 ? decoder_.Take(b) : b);
  }
}

void CharsetLayer::Keep(int key) {
  if (key < 0) return;
  if (!Decoded()) {
    keys_.clear();
    head_ = 0;
  }
  keys_.push_back(static_cast<char>(key));
}

bool CharsetLayer::KeyWaiting(Link& line) {
  if (Decoded()) return true;
  if (set_ == CallerCharset::kCp437) return (line.Status() & kStatusDataReady) != 0;
  while ((line.Status() & kStatusDataReady) != 0) {
    Keep(decoder_.Take(line.Receive()));
    if (Decoded()) return true;
  }
  return false;
}

std::uint8_t CharsetLayer::Receive(Link& line) {
  if (Decoded()) return static_cast<std::uint8_t>(keys_[head_++]);
  if (set_ == CallerCharset::kCp437) return line.Receive();
  // A line that is gone answers 0, which is a key: the wait ends with it.
  for (;;) {
    const int key = decoder_.Take(line.Receive());
    if (key >= 0) return static_cast<std::uint8_t>(key);
  }
}

void CharsetLayer::Send(Link& line, std::uint8_t byte) {
  if (set_ == CallerCharset::kCp437) {
    line.Send(byte);
    return;
  }
  std::uint8_t out[Utf8Output::Room(1)];
  const std::size_t n = output_.TranslateOne(byte, out);
  if (n == 1) {
    line.Send(out[0]);
  } else if (n > 1) {
    line.Send(out, n);
  }
}

void CharsetLayer::Send(Link& line, const std::uint8_t* bytes, std::size_t n) {
  if (set_ == CallerCharset::kCp437) {
    line.Send(bytes, n);
    return;
  }
  if (n == 1) {
    Send(line, *bytes);
    return;
  }
  while (n > 0) {
    const std::size_t piece = n < kPiece ? n : kPiece;
    const std::size_t len = output_.Translate(bytes, piece, out_.get());
    if (len > 0) line.Send(out_.get(), len);
    bytes += piece;
    n -= piece;
  }
}

}  // namespace vorn
