// The caller's character set at the edge of the line: the layer through
// which the door sends to and reads from the line of a caller whose set is
// not its own (caller_charset.h), and the probe that asks an ANSI terminal
// which set it shows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "wire/caller_charset.h"

namespace vorn {

// What the probe sends: a carriage return, one character of two bytes in
// UTF-8 (e with acute, one cell wide everywhere), a cursor position request,
// and the wipe of what the character drew (carriage return, clear to the end
// of the line). A UTF-8 terminal moves one cell for the character, a CP437
// terminal two.
inline constexpr char kCharsetProbe[] = "\r\xC3\xA9\x1B[6n\r\x1B[K";

// How long the probe waits for the answer: 19 ticks of the BIOS clock, about
// 1.04 s. A terminal on the far side of a slow network answers well within
// it; a terminal that does not answer costs the caller one second once.
inline constexpr std::uint32_t kCharsetProbeTicks = 19;

// At most this many of the caller's bytes are kept back during the probe;
// a caller who sends more has sent no answer (the rest stays on the line).
inline constexpr std::size_t kCharsetProbeKeep = 255;

// The terminal's answer among the caller's bytes: ESC [ row ; column R. Takes
// the caller's bytes one by one; those that turn out not to be the answer
// go to `keys`, in order.
class ProbeAnswer {
 public:
  enum class Result { kNone, kUtf8, kCp437 };
  Result Take(std::uint8_t b, std::string& keys);
  // The wait is over: what was held as a possible answer goes to `keys`.
  void GiveUp(std::string& keys);

 private:
  void Drop(std::string& keys);
  // 0 outside a report; 1 after ESC, 2 after "[", 3 in the row, 4 after ";",
  // 5 in the column.
  int state_ = 0;
  std::string held_;
  int digits_ = 0;
  long column_ = 0;
};

struct ProbeResult {
  CallerCharset set = CallerCharset::kCp437;
  // The caller's bytes that came during the probe and were no answer.
  std::string keys;
};

// Sends the probe on a freshly opened line and waits for the answer, through
// the clock's idle wait, for at most kCharsetProbeTicks: a column moved by
// one means UTF-8; by any other amount, no answer in time, a lost carrier or
// more than kCharsetProbeKeep bytes without an answer mean CP437. Telnet
// commands never reach it: the line has taken them out.
ProbeResult ProbeCharset(Link& line, Clock& clock);

// Between the door and the line: what the door sends goes out in the
// caller's set, what the caller types comes in as CP437 keys, and the keys
// the probe kept back come first. Not a line of its own: the door asks the
// line itself for its carrier and its output, and this layer only for keys.
class CharsetLayer {
 public:
  // `keys` are bytes from the caller that come before what the line holds
  // (those kept back by the probe), in the caller's set.
  explicit CharsetLayer(CallerCharset set, const std::string& keys = {});

  CallerCharset charset() const { return set_; }

  void Send(Link& line, std::uint8_t byte);
  void Send(Link& line, const std::uint8_t* bytes, std::size_t n);
  // A whole key is waiting. The bytes of a character are taken off the
  // line as they come; those that make no key are dropped there.
  bool KeyWaiting(Link& line);
  // The next key; waits for one as the line does.
  std::uint8_t Receive(Link& line);
  // The line's output was discarded.
  void Discarded() { output_.Discarded(); }
  // Nothing is kept back and nothing is translated: the line alone would do.
  bool Idle() const { return set_ == CallerCharset::kCp437 && !Decoded(); }

 private:
  static constexpr std::size_t kPiece = 1024;

  bool Decoded() const { return head_ < keys_.size(); }
  void Keep(int key);

  CallerCharset set_;
  Utf8Output output_;
  Utf8KeyDecoder decoder_;
  // Keys decoded and not yet taken: the probe's, then at most one at a time.
  std::string keys_;
  std::size_t head_ = 0;
  // The translated output of up to kPiece bytes, made once.
  std::unique_ptr<std::uint8_t[]> out_;
};

}  // namespace vorn
