/*
 * Picks the terminal's cursor report out of the bytes a caller types, chooses the character set
 * from it, and then translates traffic in both directions. ProbeCharset sends the probe and passes
 * each byte it reads to Feed, which moves a ProbeScan through the states of the report. Bytes that
 * prove to be no report come back as keys, and a CharsetLayer built with them gives them out
 * before reading the line. Its reading methods share one decoder, so a character may arrive in
 * parts over several calls.
 */
#include "link/charset_layer.h"

#include "platform/signals.h"
#include "util/control_bytes.h"

namespace vorn {

namespace {

bool IsDigit(std::uint8_t b) { return b >= '0' && b <= '9'; }

// Has no bounds check of its own. Feed keeps it in range: two bytes, ten digits, a semicolon and
// ten digits make 23, which is kHeldMax, and the closing R is never held.
void Hold(ProbeScan& s, std::uint8_t b, ProbeScan::At next) {
  s.held[s.held_length++] = static_cast<char>(b);
  s.at = next;
}

}  // namespace

// --- the probe ------------------------------------------------------------------

std::string_view Finish(ProbeScan& s) {
  const std::string_view held(s.held.data(), s.held_length);
  s.at = ProbeScan::At::kOutside;
  // Only the length is reset. The bytes stay in place for the returned view, and number stays
  // readable until the next number begins.
  s.held_length = 0;
  return held;
}

ProbeStep Feed(ProbeScan& s, std::uint8_t b) {
  using At = ProbeScan::At;
  switch (s.at) {
    case At::kOutside:
      if (b != kEsc) return {ProbeKind::kKey, {}};
      Hold(s, b, At::kEsc);
      return {ProbeKind::kHeld, {}};
    case At::kEsc:
      if (b != '[') break;
      Hold(s, b, At::kCsi);
      return {ProbeKind::kHeld, {}};
    case At::kCsi:
    case At::kSemicolon:
      if (!IsDigit(b)) break;
      // The first digit starts the count and value afresh, so nothing of the row is left in the
      // column.
      Hold(s, b, s.at == At::kCsi ? At::kRow : At::kColumn);
      s.digits = 1;
      s.number = b - '0';
      return {ProbeKind::kHeld, {}};
    case At::kRow:
    case At::kColumn:
      // An eleventh digit ends the match. Ten digits can reach 9999999999, too much for 32 bits
      // but not for number.
      if (IsDigit(b) && s.digits < ProbeScan::kMaxDigits) {
        Hold(s, b, s.at);
        ++s.digits;
        s.number = s.number * 10 + (b - '0');
        return {ProbeKind::kHeld, {}};
      }
      if (s.at == At::kRow && b == ';') {
        Hold(s, b, At::kSemicolon);
        return {ProbeKind::kHeld, {}};
      }
      if (s.at == At::kColumn && b == 'R') {
        // The report: the probe's character began in column 1. Absurd
        // numbers are an answer too, and no UTF-8 one.
        Finish(s);
        // ESC [ 12 ; 2 R gives UTF-8, since columns count from 1 and one cell was passed; column 3
        // gives CP437.
        return {s.number == 2 ? ProbeKind::kUtf8 : ProbeKind::kCp437, {}};
      }
      break;
  }
  // Not the answer after all: what was held is the caller's, and this byte
  // is looked at afresh.
  return {ProbeKind::kRelease, Finish(s)};
}

bool Valid(const ProbeScan& s) {
  using At = ProbeScan::At;
  const bool in_number = s.at == At::kRow || s.at == At::kColumn;
  if (in_number && (s.digits < 1 || s.digits > ProbeScan::kMaxDigits)) return false;
  switch (s.at) {
    case At::kOutside: return s.held_length == 0;
    case At::kEsc: return s.held_length == 1 && s.held[0] == '\x1b';
    case At::kCsi: return s.held_length == 2;
    case At::kRow: return s.held_length == 2 + s.digits;
    case At::kSemicolon: return s.held_length >= 4 && s.held_length <= 3 + ProbeScan::kMaxDigits;
    // The row's length is no longer known here, so the least is ESC, [, one row digit and the
    // semicolon, plus the column's digits.
    case At::kColumn: return s.held_length >= 4 + s.digits && s.held_length <= ProbeScan::kHeldMax;
  }
  return false;
}

ProbeResult ProbeCharset(Link& line, Clock& clock) {
  ProbeResult r;
  line.Send(reinterpret_cast<const std::uint8_t*>(kCharsetProbe), sizeof kCharsetProbe - 1);
  line.Pump();
  ProbeScan answer;
  const std::uint32_t start = clock.Ticks();
  for (;;) {
    // The limit is tested before a byte is read, so a release of several held bytes can carry keys
    // past it.
    while (r.keys.size() < kCharsetProbeKeep && (line.Status() & kStatusDataReady) != 0) {
      const std::uint8_t b = line.Receive();
      ProbeStep step = Feed(answer, b);
      if (step.kind == ProbeKind::kRelease) {
        r.keys.append(step.released);
        // The released bytes must be copied before this call, which may overwrite them. The scan
        // is now outside a report, so a second release cannot follow.
        step = Feed(answer, b);
      }
      switch (step.kind) {
        case ProbeKind::kUtf8:
          r.set = CallerCharset::kUtf8;
          return r;
        case ProbeKind::kCp437:
          return r;
        case ProbeKind::kKey:
          r.keys.push_back(static_cast<char>(b));
          break;
        case ProbeKind::kHeld:
        case ProbeKind::kRelease:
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
    // Counted from the start of the probe, so a caller who keeps typing does not prolong the wait.
    wake.AfterTicks(start, kCharsetProbeTicks);
    WaitOnLine(line, clock, true, wake);
  }
  // A lone ESC or a half-finished report is still held here and goes back as typed.
  r.keys.append(Finish(answer));
  return r;
}

// --- the layer ---------------------------------------------------------------

CharsetLayer::CharsetLayer(CallerCharset set, const std::string& keys)
    : set_(set), out_(new std::uint8_t[Utf8Output::Room(kPiece)]) {
  for (char c : keys) {
    // Without the cast, a byte of 0x80 or more could be negative as a char, and Keep would drop it
    // as no key.
    const auto b = static_cast<std::uint8_t>(c);
    Keep(set_ == CallerCharset::kUtf8 ? decoder_.Take(b) : b);
  }
}

// A negative key means the decoder has no whole key yet. The buffer is emptied once all its keys
// are taken, together with head_, so it does not grow during the call.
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
  // Stops at the first whole key and leaves later bytes on the line. When it answers false, the
  // bytes of an unfinished character may already be in the decoder.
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
  // out_ has room for the translation of kPiece bytes, so longer output is split: 2500 bytes go as
  // 1024, 1024 and 452.
  while (n > 0) {
    const std::size_t piece = n < kPiece ? n : kPiece;
    const std::size_t len = output_.Translate(bytes, piece, out_.get());
    if (len > 0) line.Send(out_.get(), len);
    bytes += piece;
    n -= piece;
  }
}

}  // namespace vorn
