#include "console/key_decoder.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "util/control_bytes.h"
#include "util/cp437.h"
#include "util/utf8.h"
#include "wire/ansi_frame.h"

namespace vorn {

namespace {

constexpr std::uint8_t S = kShiftFlagShift;
constexpr std::uint8_t C = kShiftFlagCtrl;
constexpr std::uint8_t A = kShiftFlagAlt;

// The keys a terminal sequence can name.
enum Key : std::uint8_t {
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kUp, kDown, kLeft, kRight, kHome, kEnd, kPgUp, kPgDn, kIns, kDel, kBackTab,
  kKp0, kKp1, kKp2, kKp3, kKp4, kKp5, kKp6, kKp7, kKp8, kKp9,
  kKpEnter, kKpPlus, kKpMinus, kKpStar, kKpSlash, kKpDot, kKpEqual, kKpComma,
};

// What the PC keyboard gives for a key: an ordinary character, or the scan
// codes plain and with Shift, Ctrl and Alt (0 where the key has none).
struct PcCodes {
  std::uint8_t ascii, plain, shift, ctrl, alt;
};

PcCodes CodesOf(Key k) {
  if (k <= kF10) {
    const std::uint8_t i = k - kF1;
    return {0, static_cast<std::uint8_t>(0x3B + i), static_cast<std::uint8_t>(0x54 + i),
            static_cast<std::uint8_t>(0x5E + i), static_cast<std::uint8_t>(0x68 + i)};
  }
  if (k >= kKp0 && k <= kKp9) return {static_cast<std::uint8_t>('0' + (k - kKp0)), 0, 0, 0, 0};
  switch (k) {
    case kF11: return {0, 0x85, 0x87, 0x89, 0x8B};
    case kF12: return {0, 0x86, 0x88, 0x8A, 0x8C};
    case kUp: return {0, 0x48, 0, 0, 0};
    case kDown: return {0, 0x50, 0, 0, 0};
    case kLeft: return {0, 0x4B, 0, 0x73, 0};
    case kRight: return {0, 0x4D, 0, 0x74, 0};
    case kHome: return {0, 0x47, 0, 0x77, 0};
    case kEnd: return {0, 0x4F, 0, 0x75, 0};
    case kPgUp: return {0, 0x49, 0, 0x84, 0};
    case kPgDn: return {0, 0x51, 0, 0x76, 0};
    case kIns: return {0, 0x52, 0, 0, 0};
    case kDel: return {0, 0x53, 0, 0, 0};
    case kBackTab: return {0, 0x0F, 0x0F, 0, 0};
    case kKpEnter: return {0x0D, 0, 0, 0, 0};
    case kKpPlus: return {'+', 0, 0, 0, 0};
    case kKpMinus: return {'-', 0, 0, 0, 0};
    case kKpStar: return {'*', 0, 0, 0, 0};
    case kKpSlash: return {'/', 0, 0, 0, 0};
    case kKpDot: return {'.', 0, 0, 0, 0};
    case kKpEqual: return {'=', 0, 0, 0, 0};
    case kKpComma: return {',', 0, 0, 0, 0};
    default: return {0, 0, 0, 0, 0};
  }
}

// The PC key for a key with modifiers. Like the BIOS, Alt comes before Ctrl
// and Ctrl before Shift; a combination the PC has no code for (Ctrl-Up,
// Alt-Left) gives the key itself, the flags still telling what was held.
PcKey Resolve(Key k, std::uint8_t mods) {
  const PcCodes c = CodesOf(k);
  if (c.ascii != 0) return PcKey{c.ascii, 0, mods};
  std::uint8_t scan = c.plain;
  if ((mods & A) && c.alt) {
    scan = c.alt;
  } else if ((mods & C) && c.ctrl) {
    scan = c.ctrl;
  } else if ((mods & S) && c.shift) {
    scan = c.shift;
  }
  return PcKey{0, scan, mods};
}

struct Row {
  std::string seq;
  Key key;
  std::uint8_t mods;  // modifiers the sequence itself stands for
};

// Rows as terminals send them. "_" stands for xterm's modifier parameter,
// 2 to 16: one more than the sum of Shift 1, Alt 2, Ctrl 4, Meta 8 (taken as
// Alt).
struct Pattern {
  const char* seq;
  Key key;
  std::uint8_t mods;
};

const Pattern kPatterns[] = {
    // Cursor keys: CSI in normal mode, SS3 in application mode.
    {"\x1b[A", kUp, 0}, {"\x1bOA", kUp, 0}, {"\x1b[1;_A", kUp, 0},
    {"\x1b[B", kDown, 0}, {"\x1bOB", kDown, 0}, {"\x1b[1;_B", kDown, 0},
    {"\x1b[C", kRight, 0}, {"\x1bOC", kRight, 0}, {"\x1b[1;_C", kRight, 0},
    {"\x1b[D", kLeft, 0}, {"\x1bOD", kLeft, 0}, {"\x1b[1;_D", kLeft, 0},
    {"\x1b[H", kHome, 0}, {"\x1bOH", kHome, 0}, {"\x1b[1;_H", kHome, 0},
    {"\x1b[F", kEnd, 0}, {"\x1bOF", kEnd, 0}, {"\x1b[1;_F", kEnd, 0},
    // rxvt: Shift with CSI and Ctrl with SS3 in lower case.
    {"\x1b[a", kUp, S}, {"\x1b[b", kDown, S}, {"\x1b[c", kRight, S}, {"\x1b[d", kLeft, S},
    {"\x1bOa", kUp, C}, {"\x1bOb", kDown, C}, {"\x1bOc", kRight, C}, {"\x1bOd", kLeft, C},
    // F1 to F4: SS3 (xterm), with modifiers as CSI 1;m or SS3 m (older xterm,
    // Konsole); the Linux console's ESC [ [ A..E for F1 to F5.
    {"\x1bOP", kF1, 0}, {"\x1b[1;_P", kF1, 0}, {"\x1bO_P", kF1, 0}, {"\x1b[[A", kF1, 0},
    {"\x1bOQ", kF2, 0}, {"\x1b[1;_Q", kF2, 0}, {"\x1bO_Q", kF2, 0}, {"\x1b[[B", kF2, 0},
    {"\x1bOR", kF3, 0}, {"\x1b[1;_R", kF3, 0}, {"\x1bO_R", kF3, 0}, {"\x1b[[C", kF3, 0},
    {"\x1bOS", kF4, 0}, {"\x1b[1;_S", kF4, 0}, {"\x1bO_S", kF4, 0}, {"\x1b[[D", kF4, 0},
    {"\x1b[[E", kF5, 0},
    {"\x1b[Z", kBackTab, S},
    // The numeric keypad in application mode.
    {"\x1bOp", kKp0, 0}, {"\x1bOq", kKp1, 0}, {"\x1bOr", kKp2, 0}, {"\x1bOs", kKp3, 0},
    {"\x1bOt", kKp4, 0}, {"\x1bOu", kKp5, 0}, {"\x1bOv", kKp6, 0}, {"\x1bOw", kKp7, 0},
    {"\x1bOx", kKp8, 0}, {"\x1bOy", kKp9, 0}, {"\x1bOM", kKpEnter, 0}, {"\x1bOk", kKpPlus, 0},
    {"\x1bOm", kKpMinus, 0}, {"\x1bOj", kKpStar, 0}, {"\x1bOo", kKpSlash, 0},
    {"\x1bOn", kKpDot, 0}, {"\x1bOX", kKpEqual, 0}, {"\x1bOl", kKpComma, 0},
};

// The VT220 numbered keys, CSI n ~, with xterm's CSI n;m ~ and rxvt's
// CSI n ^ (Ctrl), CSI n $ (Shift), CSI n @ (Ctrl and Shift).
struct Numbered {
  int n;
  Key key;
  std::uint8_t mods;
};

const Numbered kNumbered[] = {
    {1, kHome, 0}, {2, kIns, 0}, {3, kDel, 0}, {4, kEnd, 0}, {5, kPgUp, 0}, {6, kPgDn, 0},
    {7, kHome, 0}, {8, kEnd, 0},
    {11, kF1, 0}, {12, kF2, 0}, {13, kF3, 0}, {14, kF4, 0}, {15, kF5, 0},
    {17, kF6, 0}, {18, kF7, 0}, {19, kF8, 0}, {20, kF9, 0}, {21, kF10, 0},
    {23, kF11, 0}, {24, kF12, 0},
    // rxvt and the Linux console send Shift-F3 to Shift-F10 as F13 to F20
    // (their Shift-F1 and Shift-F2 are F11 and F12).
    {25, kF3, S}, {26, kF4, S}, {28, kF5, S}, {29, kF6, S},
    {31, kF7, S}, {32, kF8, S}, {33, kF9, S}, {34, kF10, S},
};

void Expand(std::vector<Row>& rows, const std::string& seq, Key key, std::uint8_t mods) {
  const std::size_t at = seq.find('_');
  if (at == std::string::npos) {
    rows.push_back({seq, key, mods});
    return;
  }
  for (int m = 2; m <= 16; ++m) {
    const int bits = m - 1;
    std::uint8_t more = 0;
    if (bits & 1) more |= S;
    if (bits & (2 | 8)) more |= A;
    if (bits & 4) more |= C;
    rows.push_back({seq.substr(0, at) + std::to_string(m) + seq.substr(at + 1), key,
                    static_cast<std::uint8_t>(mods | more)});
  }
}

// The one table, built on first use from the lists above.
const std::vector<Row>& Table() {
  static const std::vector<Row> rows = [] {
    std::vector<Row> t;
    for (const Pattern& p : kPatterns) Expand(t, p.seq, p.key, p.mods);
    for (const Numbered& k : kNumbered) {
      const std::string csi = "\x1b[" + std::to_string(k.n);
      Expand(t, csi + "~", k.key, k.mods);
      Expand(t, csi + ";_~", k.key, k.mods);
      t.push_back({csi + "^", k.key, static_cast<std::uint8_t>(k.mods | C)});
      t.push_back({csi + "@", k.key, static_cast<std::uint8_t>(k.mods | C | S)});
      if (k.mods == 0) t.push_back({csi + "$", k.key, S});
    }
    // Sorted, so that the rows that begin with some bytes stand together
    // right after them.
    std::sort(t.begin(), t.end(), [](const Row& a, const Row& b) { return a.seq < b.seq; });
#ifndef NDEBUG
    // No sequence may be the beginning of another, or found and partial
    // would both be true. In sorted rows such a pair would stand together.
    for (std::size_t i = 1; i < t.size(); ++i) {
      assert(t[i].seq.compare(0, t[i - 1].seq.size(), t[i - 1].seq) != 0);
    }
#endif
    return t;
  }();
  return rows;
}

struct TableMatch {
  const Row* found = nullptr;
  bool partial = false;
};

// The decoder asks again with every byte of a sequence, so the rows are
// searched, not walked: the row that is the beginning of the bytes is the
// last row not after them, and a row the bytes are the beginning of is the
// first row after them.
TableMatch MatchTable(const std::uint8_t* bytes, std::size_t n) {
  const std::string_view have(reinterpret_cast<const char*>(bytes), n);
  const std::vector<Row>& rows = Table();
  const auto after = std::upper_bound(rows.begin(), rows.end(), have,
                                      [](std::string_view b, const Row& r) { return b < r.seq; });
  TableMatch m;
  if (after != rows.begin()) {
    const Row& row = *(after - 1);
    if (have.substr(0, row.seq.size()) == row.seq) {
      m.found = &row;
      return m;
    }
  }
  m.partial = after != rows.end() && std::string_view(after->seq).substr(0, n) == have;
  return m;
}

KeyStep Found(PcKey key, std::size_t length) {
  KeyStep m;
  m.kind = KeyStepKind::kKey;
  m.length = static_cast<std::uint8_t>(length);
  m.key = key;
  return m;
}

KeyStep Partial() { return KeyStep{}; }

KeyStep NoMatch(std::size_t length) {
  KeyStep m;
  m.kind = KeyStepKind::kDropped;
  m.length = static_cast<std::uint8_t>(length);
  return m;
}

KeyStep AltKey(std::uint8_t ch, std::size_t length) {
  const std::uint8_t scan = AltScanCode(ch);
  if (scan == 0) return NoMatch(length);
  // A capital letter with Alt is that Alt key with Shift held.
  const std::uint8_t shift = (ch >= 'A' && ch <= 'Z') ? S : 0;
  return Found(PcKey{0, scan, static_cast<std::uint8_t>(A | shift)}, length);
}

enum class Syntax { kComplete, kIncomplete, kBroken };

// Control sequence syntax after ESC [ or ESC O, read as a terminal's control
// sequence: parameter bytes, then intermediate bytes, then one final byte;
// a parameter byte after an intermediate one breaks it, and so does reaching
// kMaxKeySequence bytes without a final. `length` is set when complete.
Syntax SequenceSyntax(const std::uint8_t* bytes, std::size_t n, std::size_t& length) {
  AnsiFrame f{AnsiReading::kTerminal, AnsiPart::kCsi};
  for (std::size_t i = 2;; ++i) {
    if (i >= kMaxKeySequence) return Syntax::kBroken;
    if (i == n) return Syntax::kIncomplete;
    const AnsiPart part = f.part;
    switch (Feed(f, bytes[i])) {
      case AnsiStep::kParameter:
        if (part == AnsiPart::kIntermediate) return Syntax::kBroken;
        continue;
      case AnsiStep::kIntermediate:
        continue;
      case AnsiStep::kFinal:
        length = i + 1;
        return Syntax::kComplete;
      default:
        return Syntax::kBroken;
    }
  }
}

KeyStep DecodeEscape(const std::uint8_t* bytes, std::size_t n, bool more) {
  const PcKey esc{kEsc, 0, 0};
  const TableMatch t = MatchTable(bytes, n);
  if (t.found != nullptr) return Found(Resolve(t.found->key, t.found->mods), t.found->seq.size());
  if (t.partial && more) return Partial();
  if (n == 1) return more ? Partial() : Found(esc, 1);

  const std::uint8_t b1 = bytes[1];
  if (b1 == kEsc) {
    // ESC before a key's sequence: that key with Alt (terminals that send
    // Alt as an ESC prefix, rxvt's Alt-F1 ESC ESC O P).
    const TableMatch inner = MatchTable(bytes + 1, n - 1);
    if (inner.found != nullptr) {
      return Found(Resolve(inner.found->key, static_cast<std::uint8_t>(inner.found->mods | A)),
                   inner.found->seq.size() + 1);
    }
    if (inner.partial && more) return Partial();
    return Found(esc, 1);
  }
  if (b1 == '[' || b1 == 'O') {
    std::size_t length = 0;
    const Syntax s = SequenceSyntax(bytes, n, length);
    // A complete sequence that names no PC key (a key the PC lacks, a
    // terminal report) is dropped whole rather than typed as its bytes.
    if (s == Syntax::kComplete) return NoMatch(length);
    if (s == Syntax::kIncomplete && more) return Partial();
    // ESC O that does not go on as a sequence was Alt with a capital O.
    if (b1 == 'O') return AltKey('O', 2);
    return Found(esc, 1);
  }
  if (AltScanCode(b1) != 0) return AltKey(b1, 2);
  return Found(esc, 1);
}

// Bytes from 80h: a UTF-8 character, or a byte with the meta bit (Alt) set.
KeyStep DecodeHigh(const std::uint8_t* bytes, std::size_t n, bool more) {
  const std::uint8_t b = bytes[0];
  auto meta = [&] {
    // Not part of a valid UTF-8 character: the meta bit of a terminal that
    // sends Alt that way. A byte that is no Alt key means nothing.
    return AltKey(static_cast<std::uint8_t>(b & 0x7F), 1);
  };
  Utf8Scan scan;
  if (Feed(scan, b).kind != Utf8Kind::kMore) return meta();
  for (std::size_t i = 1;; ++i) {
    if (i >= n) return more ? Partial() : meta();
    const Utf8Step step = Feed(scan, bytes[i]);
    if (step.kind == Utf8Kind::kMore) continue;
    // A byte that cannot go on with the character, or one past which the
    // bytes can make none (an overlong form, a surrogate, beyond U+10FFFF).
    if (step.kind != Utf8Kind::kChar) return meta();
    const int code = UnicodeToCp437(step.code);
    // A character the PC cannot show is no key.
    if (code < 0) return NoMatch(i + 1);
    return Found(PcKey{static_cast<std::uint8_t>(code), 0, 0}, i + 1);
  }
}

// The answer for the `n` bytes at the front (n at least 1).
KeyStep DecodeFront(const std::uint8_t* bytes, std::size_t n, bool more_may_follow) {
  const std::uint8_t b = bytes[0];
  if (b == kEsc) return DecodeEscape(bytes, n, more_may_follow);
  if (b == 0x00) return Found(PcKey{0, 0x03, C}, 1);  // Ctrl-2
  if (b == 0x7F) return Found(PcKey{0x08, 0, 0}, 1);  // Backspace
  if (b < 0x80) return Found(PcKey{b, 0, 0}, 1);
  return DecodeHigh(bytes, n, more_may_follow);
}

// Answers for the front of the bytes held and lets go of what the answer
// took or dropped.
KeyStep Answer(KeyScan& s, bool more_may_follow) {
  if (s.length == 0) return Partial();
  const KeyStep step = DecodeFront(s.bytes, s.length, more_may_follow);
  if (step.kind != KeyStepKind::kPartial) {
    s.length = static_cast<std::uint8_t>(s.length - step.length);
    std::memmove(s.bytes, s.bytes + step.length, s.length);
  }
  return step;
}

}  // namespace

std::uint8_t AltScanCode(std::uint8_t ch) {
  static const std::uint8_t kLetters[26] = {
      0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,  // A-M
      0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,  // N-Z
  };
  if (ch >= 'a' && ch <= 'z') return kLetters[ch - 'a'];
  if (ch >= 'A' && ch <= 'Z') return kLetters[ch - 'A'];
  if (ch >= '1' && ch <= '9') return static_cast<std::uint8_t>(0x78 + (ch - '1'));
  if (ch == '0') return 0x81;
  if (ch == '-') return 0x82;
  if (ch == '=') return 0x83;
  return 0;
}

KeyStep Feed(KeyScan& s, std::uint8_t byte) {
  s.bytes[s.length++] = byte;
  return Answer(s, true);
}

KeyStep Next(KeyScan& s) { return Answer(s, true); }

KeyStep Flush(KeyScan& s) { return Answer(s, false); }

// A partial answer holds fewer than kMaxKeySequence bytes and every other
// answer takes one at least, so after any answer there is room for a byte.
bool Valid(const KeyScan& s) { return s.length < kMaxKeySequence; }

}  // namespace vorn
