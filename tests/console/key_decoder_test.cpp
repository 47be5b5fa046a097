// Terminal key sequences to PC keys: one row per key and terminal form.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/key_decoder.h"

namespace vorn {
namespace {

constexpr std::uint8_t S = kShiftFlagShift, C = kShiftFlagCtrl, A = kShiftFlagAlt;

// The first answer for the bytes, fed one at a time; when they run out while
// a sequence is partial, the wait for more is over unless `more`.
KeyStep Decode(const std::string& s, bool more = true) {
  KeyScan scan;
  KeyStep step;
  for (unsigned char c : s) {
    step = Feed(scan, c);
    if (step.kind != KeyStepKind::kPartial) return step;
  }
  return more ? step : Flush(scan);
}

std::string Hex(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c >= 0x21 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "<%02X>", c);
      out += buf;
    }
  }
  return out;
}

struct KeyRow {
  const char* seq;
  std::size_t seq_len;  // 0: strlen (for sequences with NUL)
  std::uint8_t ascii, scan, flags;
};

// Every key that key_names names, in the forms terminals send it.
const KeyRow kKeys[] = {
    // Cursor and editing keys.
    {"\x1b[A", 0, 0, 0x48, 0}, {"\x1bOA", 0, 0, 0x48, 0},
    {"\x1b[B", 0, 0, 0x50, 0}, {"\x1bOB", 0, 0, 0x50, 0},
    {"\x1b[C", 0, 0, 0x4D, 0}, {"\x1bOC", 0, 0, 0x4D, 0},
    {"\x1b[D", 0, 0, 0x4B, 0}, {"\x1bOD", 0, 0, 0x4B, 0},
    {"\x1b[H", 0, 0, 0x47, 0}, {"\x1bOH", 0, 0, 0x47, 0}, {"\x1b[1~", 0, 0, 0x47, 0},
    {"\x1b[7~", 0, 0, 0x47, 0},
    {"\x1b[F", 0, 0, 0x4F, 0}, {"\x1bOF", 0, 0, 0x4F, 0}, {"\x1b[4~", 0, 0, 0x4F, 0},
    {"\x1b[8~", 0, 0, 0x4F, 0},
    {"\x1b[5~", 0, 0, 0x49, 0}, {"\x1b[6~", 0, 0, 0x51, 0},
    {"\x1b[2~", 0, 0, 0x52, 0}, {"\x1b[3~", 0, 0, 0x53, 0},
    // Ctrl with cursor and editing keys.
    {"\x1b[1;5D", 0, 0, 0x73, C}, {"\x1bOd", 0, 0, 0x73, C},
    {"\x1b[1;5C", 0, 0, 0x74, C}, {"\x1bOc", 0, 0, 0x74, C},
    {"\x1b[1;5F", 0, 0, 0x75, C}, {"\x1b[4;5~", 0, 0, 0x75, C}, {"\x1b[8^", 0, 0, 0x75, C},
    {"\x1b[6;5~", 0, 0, 0x76, C}, {"\x1b[6^", 0, 0, 0x76, C},
    {"\x1b[1;5H", 0, 0, 0x77, C}, {"\x1b[1;5~", 0, 0, 0x77, C}, {"\x1b[7^", 0, 0, 0x77, C},
    {"\x1b[5;5~", 0, 0, 0x84, C}, {"\x1b[5^", 0, 0, 0x84, C},
    // Combinations the PC has no code for give the key, the flags telling.
    {"\x1b[1;5A", 0, 0, 0x48, C}, {"\x1b[1;2B", 0, 0, 0x50, S}, {"\x1b[a", 0, 0, 0x48, S},
    {"\x1b[1;3D", 0, 0, 0x4B, A}, {"\x1b[3;5~", 0, 0, 0x53, C}, {"\x1b[1;7D", 0, 0, 0x73, A | C},
    // F1 to F10, every form.
    {"\x1bOP", 0, 0, 0x3B, 0}, {"\x1b[11~", 0, 0, 0x3B, 0}, {"\x1b[[A", 0, 0, 0x3B, 0},
    {"\x1bOQ", 0, 0, 0x3C, 0}, {"\x1b[12~", 0, 0, 0x3C, 0}, {"\x1b[[B", 0, 0, 0x3C, 0},
    {"\x1bOR", 0, 0, 0x3D, 0}, {"\x1b[13~", 0, 0, 0x3D, 0}, {"\x1b[[C", 0, 0, 0x3D, 0},
    {"\x1bOS", 0, 0, 0x3E, 0}, {"\x1b[14~", 0, 0, 0x3E, 0}, {"\x1b[[D", 0, 0, 0x3E, 0},
    {"\x1b[15~", 0, 0, 0x3F, 0}, {"\x1b[[E", 0, 0, 0x3F, 0},
    {"\x1b[17~", 0, 0, 0x40, 0}, {"\x1b[18~", 0, 0, 0x41, 0}, {"\x1b[19~", 0, 0, 0x42, 0},
    {"\x1b[20~", 0, 0, 0x43, 0}, {"\x1b[21~", 0, 0, 0x44, 0},
    // Shift-F1 to Shift-F10: xterm modifiers, older xterm, rxvt's F13..F20.
    {"\x1b[1;2P", 0, 0, 0x54, S}, {"\x1bO2P", 0, 0, 0x54, S}, {"\x1b[1;2Q", 0, 0, 0x55, S},
    {"\x1b[1;2R", 0, 0, 0x56, S}, {"\x1b[25~", 0, 0, 0x56, S}, {"\x1b[1;2S", 0, 0, 0x57, S},
    {"\x1b[26~", 0, 0, 0x57, S}, {"\x1b[15;2~", 0, 0, 0x58, S}, {"\x1b[28~", 0, 0, 0x58, S},
    {"\x1b[17;2~", 0, 0, 0x59, S}, {"\x1b[29~", 0, 0, 0x59, S}, {"\x1b[18;2~", 0, 0, 0x5A, S},
    {"\x1b[31~", 0, 0, 0x5A, S}, {"\x1b[19;2~", 0, 0, 0x5B, S}, {"\x1b[32~", 0, 0, 0x5B, S},
    {"\x1b[20;2~", 0, 0, 0x5C, S}, {"\x1b[33~", 0, 0, 0x5C, S}, {"\x1b[21;2~", 0, 0, 0x5D, S},
    {"\x1b[34~", 0, 0, 0x5D, S},
    // Ctrl-F1 to Ctrl-F10.
    {"\x1b[1;5P", 0, 0, 0x5E, C}, {"\x1bO5P", 0, 0, 0x5E, C}, {"\x1b[11^", 0, 0, 0x5E, C},
    {"\x1b[1;5Q", 0, 0, 0x5F, C}, {"\x1b[1;5R", 0, 0, 0x60, C}, {"\x1b[1;5S", 0, 0, 0x61, C},
    {"\x1b[15;5~", 0, 0, 0x62, C}, {"\x1b[17;5~", 0, 0, 0x63, C}, {"\x1b[18;5~", 0, 0, 0x64, C},
    {"\x1b[19;5~", 0, 0, 0x65, C}, {"\x1b[20;5~", 0, 0, 0x66, C}, {"\x1b[21;5~", 0, 0, 0x67, C},
    {"\x1b[21^", 0, 0, 0x67, C},
    // Ctrl and Shift together: the Ctrl key, both flags.
    {"\x1b[1;6P", 0, 0, 0x5E, C | S}, {"\x1b[25^", 0, 0, 0x60, C | S},
    // Alt-F1 to Alt-F10: xterm modifiers, ESC before the key.
    {"\x1b[1;3P", 0, 0, 0x68, A}, {"\x1b\x1bOP", 0, 0, 0x68, A}, {"\x1b\x1b[11~", 0, 0, 0x68, A},
    {"\x1b[1;3Q", 0, 0, 0x69, A}, {"\x1b[1;3R", 0, 0, 0x6A, A}, {"\x1b[1;3S", 0, 0, 0x6B, A},
    {"\x1b[15;3~", 0, 0, 0x6C, A}, {"\x1b[17;3~", 0, 0, 0x6D, A}, {"\x1b[18;3~", 0, 0, 0x6E, A},
    {"\x1b[19;3~", 0, 0, 0x6F, A}, {"\x1b[20;3~", 0, 0, 0x70, A}, {"\x1b[21;3~", 0, 0, 0x71, A},
    {"\x1b[1;9P", 0, 0, 0x68, A},  // Meta counts as Alt
    {"\x1b[1;4P", 0, 0, 0x68, A | S},
    // F11 and F12 with modifiers.
    {"\x1b[23~", 0, 0, 0x85, 0}, {"\x1b[24~", 0, 0, 0x86, 0},
    {"\x1b[23;2~", 0, 0, 0x87, S}, {"\x1b[23$", 0, 0, 0x87, S},
    {"\x1b[24;2~", 0, 0, 0x88, S}, {"\x1b[24$", 0, 0, 0x88, S},
    {"\x1b[23;5~", 0, 0, 0x89, C}, {"\x1b[23^", 0, 0, 0x89, C},
    {"\x1b[24;5~", 0, 0, 0x8A, C}, {"\x1b[24^", 0, 0, 0x8A, C},
    {"\x1b[23;3~", 0, 0, 0x8B, A}, {"\x1b\x1b[23~", 0, 0, 0x8B, A},
    {"\x1b[24;3~", 0, 0, 0x8C, A}, {"\x1b[24;8~", 0, 0, 0x8C, A | C | S},
    // Shift-Tab, Ctrl-2.
    {"\x1b[Z", 0, 0, 0x0F, S}, {"\0", 1, 0, 0x03, C},
    // Alt with letters (ESC prefix), capitals with Shift.
    {"\x1bq", 0, 0, 0x10, A}, {"\x1bw", 0, 0, 0x11, A}, {"\x1b" "e", 0, 0, 0x12, A},
    {"\x1br", 0, 0, 0x13, A}, {"\x1bt", 0, 0, 0x14, A}, {"\x1by", 0, 0, 0x15, A},
    {"\x1bu", 0, 0, 0x16, A}, {"\x1bi", 0, 0, 0x17, A}, {"\x1bo", 0, 0, 0x18, A},
    {"\x1bp", 0, 0, 0x19, A}, {"\x1b" "a", 0, 0, 0x1E, A}, {"\x1bs", 0, 0, 0x1F, A},
    {"\x1b" "d", 0, 0, 0x20, A}, {"\x1b" "f", 0, 0, 0x21, A}, {"\x1bg", 0, 0, 0x22, A},
    {"\x1bh", 0, 0, 0x23, A}, {"\x1bj", 0, 0, 0x24, A}, {"\x1bk", 0, 0, 0x25, A},
    {"\x1bl", 0, 0, 0x26, A}, {"\x1bz", 0, 0, 0x2C, A}, {"\x1bx", 0, 0, 0x2D, A},
    {"\x1b" "c", 0, 0, 0x2E, A}, {"\x1bv", 0, 0, 0x2F, A}, {"\x1b" "b", 0, 0, 0x30, A},
    {"\x1bn", 0, 0, 0x31, A}, {"\x1bm", 0, 0, 0x32, A},
    {"\x1bX", 0, 0, 0x2D, A | S}, {"\x1b" "C", 0, 0, 0x2E, A | S}, {"\x1bQ", 0, 0, 0x10, A | S},
    // Alt with digits, "-" and "=".
    {"\x1b" "1", 0, 0, 0x78, A}, {"\x1b" "2", 0, 0, 0x79, A}, {"\x1b" "3", 0, 0, 0x7A, A},
    {"\x1b" "4", 0, 0, 0x7B, A}, {"\x1b" "5", 0, 0, 0x7C, A}, {"\x1b" "6", 0, 0, 0x7D, A},
    {"\x1b" "7", 0, 0, 0x7E, A}, {"\x1b" "8", 0, 0, 0x7F, A}, {"\x1b" "9", 0, 0, 0x80, A},
    {"\x1b" "0", 0, 0, 0x81, A}, {"\x1b-", 0, 0, 0x82, A}, {"\x1b=", 0, 0, 0x83, A},
    // Alt as the meta bit, where the byte is no UTF-8.
    {"\xf8", 0, 0, 0x2D, A},          // 'x' | 80h
    {"\xb1", 0, 0, 0x78, A},          // '1' | 80h
    {"\xc3" "A", 0, 0, 0x2E, A | S},  // 'C' | 80h, then no continuation byte
    {"\xad", 0, 0, 0x82, A},          // '-' | 80h
    // Ordinary bytes as they are.
    {"a", 0, 'a', 0, 0}, {"Z", 0, 'Z', 0, 0}, {" ", 0, ' ', 0, 0}, {"\r", 0, 0x0D, 0, 0},
    {"\t", 0, 0x09, 0, 0}, {"\x7f", 0, 0x08, 0, 0}, {"\x08", 0, 0x08, 0, 0},
    {"\x03", 0, 0x03, 0, 0}, {"\x1a", 0, 0x1A, 0, 0}, {"~", 0, '~', 0, 0},
    // UTF-8 characters the PC has.
    {"\xc3\xa9", 0, 0x82, 0, 0},      // e acute
    {"\xc3\x87", 0, 0x80, 0, 0},      // C cedilla
    {"\xe2\x96\x91", 0, 0xB0, 0, 0},  // light shade
    {"\xc2\xa0", 0, 0xFF, 0, 0},      // no-break space
    {"\xcf\x80", 0, 0xE3, 0, 0},      // pi
    // The keypad in application mode gives its characters.
    {"\x1bOp", 0, '0', 0, 0}, {"\x1bOy", 0, '9', 0, 0}, {"\x1bOM", 0, 0x0D, 0, 0},
    {"\x1bOk", 0, '+', 0, 0},
};

class KeyTable : public ::testing::TestWithParam<KeyRow> {};

TEST_P(KeyTable, SequenceGivesKey) {
  const KeyRow& r = GetParam();
  const std::string seq(r.seq, r.seq_len ? r.seq_len : std::strlen(r.seq));
  // The meta row with a trailing byte takes only the first.
  const std::size_t want_len = (seq.size() == 2 && static_cast<unsigned char>(seq[0]) == 0xC3 &&
                                seq[1] == 'A')
                                   ? 1
                                   : seq.size();
  const KeyStep m = Decode(seq);
  ASSERT_EQ(m.kind, KeyStepKind::kKey) << Hex(seq);
  EXPECT_EQ(m.length, want_len) << Hex(seq);
  EXPECT_EQ(m.key.ascii, r.ascii) << Hex(seq);
  EXPECT_EQ(m.key.scan, r.scan) << Hex(seq);
  EXPECT_EQ(m.key.shift_flags, r.flags) << Hex(seq);

  // Every proper beginning of an escape sequence waits for more.
  if (seq[0] == '\x1b') {
    for (std::size_t n = 1; n < seq.size(); ++n) {
      EXPECT_EQ(Decode(seq.substr(0, n)).kind, KeyStepKind::kPartial) << Hex(seq.substr(0, n));
    }
  }
  // A key followed by more input takes only its own bytes.
  const KeyStep longer = Decode(seq + "x");
  EXPECT_EQ(longer.kind, KeyStepKind::kKey) << Hex(seq);
  EXPECT_EQ(longer.length, want_len) << Hex(seq);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyTable, ::testing::ValuesIn(kKeys));

TEST(KeyDecoder, ScanCodesOfAltKeys) {
  EXPECT_EQ(AltScanCode('q'), 0x10);
  EXPECT_EQ(AltScanCode('P'), 0x19);
  EXPECT_EQ(AltScanCode('0'), 0x81);
  EXPECT_EQ(AltScanCode('!'), 0);
  EXPECT_EQ(AltScanCode('['), 0);
}

struct EndRow {
  const char* seq;  // what has arrived when the wait for more is over
  KeyStepKind kind;
  std::size_t length;
  std::uint8_t ascii, scan, flags;
};

// The wait for more is over (the keyboard's lone-ESC timeout): every partial
// sequence resolves.
const EndRow kAtEnd[] = {
    {"\x1b", KeyStepKind::kKey, 1, 0x1B, 0, 0},
    {"\x1b[", KeyStepKind::kKey, 1, 0x1B, 0, 0},       // ESC, then "["
    {"\x1b[1;", KeyStepKind::kKey, 1, 0x1B, 0, 0},
    {"\x1bO", KeyStepKind::kKey, 2, 0, 0x18, A | S},   // Alt with capital O
    {"\x1b\x1b", KeyStepKind::kKey, 1, 0x1B, 0, 0},
    {"\x1b\x1bO", KeyStepKind::kKey, 1, 0x1B, 0, 0},   // ESC, then Alt-O
    {"\xc3", KeyStepKind::kKey, 1, 0, 0x2E, A | S},    // meta C
    {"\xe1\x80", KeyStepKind::kKey, 1, 0, 0x1E, A},    // meta a
};

TEST(KeyDecoder, PartialSequencesResolveWhenNoMoreComes) {
  for (const EndRow& r : kAtEnd) {
    const std::string seq(r.seq);
    EXPECT_EQ(Decode(seq, true).kind, KeyStepKind::kPartial) << Hex(seq);
    const KeyStep m = Decode(seq, false);
    EXPECT_EQ(m.kind, r.kind) << Hex(seq);
    EXPECT_EQ(m.length, r.length) << Hex(seq);
    EXPECT_EQ(m.key.ascii, r.ascii) << Hex(seq);
    EXPECT_EQ(m.key.scan, r.scan) << Hex(seq);
    EXPECT_EQ(m.key.shift_flags, r.flags) << Hex(seq);
  }
}

struct NoMatchRow {
  const char* seq;
  std::size_t dropped;
};

// Complete sequences that are no PC key are dropped whole, never typed as
// their bytes; so are characters the PC cannot show and bytes that are
// neither UTF-8 nor an Alt key.
const NoMatchRow kNoMatch[] = {
    {"\x1b[E", 3},          // keypad 5
    {"\x1b[1;5E", 6},
    {"\x1b[?1;2c", 7},      // a terminal's device attributes report
    {"\x1b[200~", 6},       // bracketed paste start
    {"\x1b[99~", 5},
    {"\x1bOZ", 3},
    {"\xe2\x82\xac", 3},    // the euro sign
    {"\xf0\x9f\x98\x80", 4},  // an emoji
    {"\xa1", 1},            // meta "!"
    {"\x80", 1},
    {"\xff", 1},
};

TEST(KeyDecoder, NoMatch) {
  for (const NoMatchRow& r : kNoMatch) {
    const std::string seq(r.seq);
    const KeyStep m = Decode(seq + "a");
    EXPECT_EQ(m.kind, KeyStepKind::kDropped) << Hex(seq);
    EXPECT_EQ(m.length, r.dropped) << Hex(seq);
  }
}

TEST(KeyDecoder, EscapeBeforeSomethingElseIsTheEscKey) {
  // ESC and a byte that neither starts a sequence nor makes an Alt key: the
  // ESC alone, the byte stays for the next key.
  for (const char* seq : {"\x1b!", "\x1b\r", "\x1b\x7f", "\x1b[\x01", "\x1b\x1b!"}) {
    const KeyStep m = Decode(seq);
    EXPECT_EQ(m.kind, KeyStepKind::kKey) << Hex(seq);
    EXPECT_EQ(m.length, 1u) << Hex(seq);
    EXPECT_EQ(m.key.ascii, 0x1B) << Hex(seq);
  }
}

TEST(KeyDecoder, UnfinishedSequencesWait) {
  for (const char* seq : {"\x1b[?", "\x1b[12;", "\x1b[1;5", "\xe2", "\xe2\x96", "\xf0\x9f\x98"}) {
    EXPECT_EQ(Decode(seq).kind, KeyStepKind::kPartial) << Hex(seq);
  }
}

TEST(KeyDecoder, OverlongSequenceIsNotWaitedFor) {
  std::string seq = "\x1b[";
  seq.append(kMaxKeySequence, '1');
  const KeyStep m = Decode(seq);
  EXPECT_EQ(m.kind, KeyStepKind::kKey);
  EXPECT_EQ(m.length, 1u);
  EXPECT_EQ(m.key.ascii, 0x1B);
}

TEST(KeyDecoder, InvalidUtf8IsNotACharacter) {
  // Overlong and surrogate forms are not characters: the lead byte is read
  // as a meta byte instead.
  for (const char* seq : {"\xc0\x80", "\xe0\x80\x80", "\xed\xa0\x80", "\xf4\x90\x80\x80"}) {
    const KeyStep m = Decode(seq);
    EXPECT_EQ(m.length, 1u) << Hex(seq);
  }
  // E1h is 'a' with the meta bit: a continuation byte makes it UTF-8
  // (U+1000, which the PC lacks), anything else makes it Alt-A.
  EXPECT_EQ(Decode("\xe1\x80\x80").kind, KeyStepKind::kDropped);
  const KeyStep alt = Decode("\xe1x");
  EXPECT_EQ(alt.kind, KeyStepKind::kKey);
  EXPECT_EQ(alt.key.scan, 0x1E);
}

// Every answer for the bytes fed one at a time, each followed by what is
// ready without a new byte, then, if the wait is over, what Flush resolves.
struct Answer {
  KeyStepKind kind;
  std::size_t length;
  std::uint8_t ascii, scan;
};

std::vector<Answer> Answers(const std::string& s, bool wait_over, KeyScan& scan) {
  std::vector<Answer> out;
  auto take = [&](const KeyStep& step) {
    if (step.kind == KeyStepKind::kPartial) return false;
    out.push_back({step.kind, step.length, step.key.ascii, step.key.scan});
    return true;
  };
  for (unsigned char c : s) {
    if (take(Feed(scan, c))) {
      while (take(Next(scan))) {
      }
    }
    EXPECT_TRUE(Valid(scan)) << Hex(s);
  }
  if (wait_over) {
    while (take(Flush(scan))) {
    }
  }
  return out;
}

struct AnswersRow {
  const char* bytes;
  bool wait_over;
  std::vector<Answer> want;
  std::size_t held;  // bytes still held at the end
};

constexpr KeyStepKind kK = KeyStepKind::kKey, kD = KeyStepKind::kDropped;

// Bytes that settle more than one answer at once, and what the wait's end
// resolves.
const AnswersRow kAnswers[] = {
    // The control byte breaks the sequence: ESC, then its bytes as keys.
    {"\x1b[1;\x01", false, {{kK, 1, 0x1B, 0}, {kK, 1, '[', 0}, {kK, 1, '1', 0}, {kK, 1, ';', 0},
                             {kK, 1, 0x01, 0}}, 0},
    // A new sequence starts where the broken one ends, and waits.
    {"\x1b[1\x1b[", false, {{kK, 1, 0x1B, 0}, {kK, 1, '[', 0}, {kK, 1, '1', 0}}, 2},
    {"\x1b\x1b[1;", true, {{kK, 1, 0x1B, 0}, {kK, 1, 0x1B, 0}, {kK, 1, '[', 0}, {kK, 1, '1', 0},
                            {kK, 1, ';', 0}}, 0},
    {"\x1b\x1b[1;", false, {}, 5},
    // The meta bit, a stray continuation byte, then a key.
    {"\xe1\x80x", false, {{kK, 1, 0, 0x1E}, {kD, 1, 0, 0}, {kK, 1, 'x', 0}}, 0},
    {"\x1b[2;5~\x1b[A", false, {{kK, 6, 0, 0x52}, {kK, 3, 0, 0x48}}, 0},
    {"\x1b[?1;2c\x1b", true, {{kD, 7, 0, 0}, {kK, 1, 0x1B, 0}}, 0},
};

TEST(KeyDecoder, OneByteCanSettleSeveralAnswers) {
  for (const AnswersRow& r : kAnswers) {
    KeyScan scan;
    const std::vector<Answer> got = Answers(r.bytes, r.wait_over, scan);
    ASSERT_EQ(got.size(), r.want.size()) << Hex(r.bytes);
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].kind, r.want[i].kind) << Hex(r.bytes) << " answer " << i;
      EXPECT_EQ(got[i].length, r.want[i].length) << Hex(r.bytes) << " answer " << i;
      EXPECT_EQ(got[i].ascii, r.want[i].ascii) << Hex(r.bytes) << " answer " << i;
      EXPECT_EQ(got[i].scan, r.want[i].scan) << Hex(r.bytes) << " answer " << i;
    }
    EXPECT_EQ(scan.length, r.held) << Hex(r.bytes);
  }
}

TEST(KeyDecoder, TheScanNeverHoldsTheLongestSequence) {
  // Parameters without an end: at the longest sequence waited for, the ESC
  // is a key and the rest are keys of their own; the scan stays valid.
  std::string seq = "\x1b[";
  seq.append(2 * kMaxKeySequence, '1');
  KeyScan scan;
  const std::vector<Answer> got = Answers(seq, false, scan);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0].ascii, 0x1B);
  EXPECT_EQ(got.size(), seq.size());
  EXPECT_EQ(scan.length, 0u);

  EXPECT_TRUE(Valid(KeyScan{}));
  KeyScan full;
  full.length = kMaxKeySequence;
  EXPECT_FALSE(Valid(full));
}

}  // namespace
}  // namespace vorn
