// The caller's character set at the edge of the line: the layer through
// which the door sends to and reads from the line of a caller whose set is
// not its own (caller_charset.h), and the probe that asks an ANSI terminal
// which set it shows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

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

// The scanner of the terminal's answer among the caller's bytes: ESC [ row
// ; column R, each number of one to ten digits. It holds the bytes that may
// be the answer; those that turn out not to be are the caller's, in order.
struct ProbeScan {
  static constexpr int kMaxDigits = 10;
  static constexpr std::size_t kHeldMax = 2 + kMaxDigits + 1 + kMaxDigits;
  enum class At : std::uint8_t {
    kOutside,  // no answer under way
    kEsc,      // after ESC
    kCsi,      // after ESC [
    kRow,      // in the row
    kSemicolon,// after the ";"
    kColumn,   // in the column
  };
  At at = At::kOutside;
  std::uint8_t digits = 0;  // of the number under way
  std::uint64_t number = 0;
  std::uint8_t held_length = 0;
  std::array<char, kHeldMax> held{};
};

enum class ProbeKind : std::uint8_t {
  kKey,      // the byte is the caller's
  kHeld,     // the byte may be part of the answer: held
  kRelease,  // `released` were no answer after all and are the caller's;
             // the byte is then to be fed again (it may begin the answer)
  kUtf8,     // the answer: the probe's character took one cell
  kCp437,    // the answer, any other column (absurd numbers too)
};

// `released` lies in the scanner and holds until its next Feed.
struct ProbeStep {
  ProbeKind kind = ProbeKind::kKey;
  std::string_view released;
};

// Takes one byte. The state has moved on when it answers.
ProbeStep Feed(ProbeScan& s, std::uint8_t b);
// The wait is over: what was held as a possible answer is the caller's.
std::string_view Finish(ProbeScan& s);
bool Valid(const ProbeScan& s);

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
