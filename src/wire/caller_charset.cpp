#include "wire/caller_charset.h"

#include <array>
#include <cstring>

#include "util/cp437.h"
#include "wire/avatar_frame.h"

namespace vorn {

namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kCan = 0x18;
// The AVATAR command bytes: the local screen performs what follows them.
constexpr std::uint8_t kClearScreen = 0x0C;  // Ctrl-L
constexpr std::uint8_t kCommand = 0x16;      // Ctrl-V
constexpr std::uint8_t kRepeat = 0x19;       // Ctrl-Y

// What a byte outside any sequence or command becomes, as one word: its
// UTF-8 bytes (at most three) in the low bytes, little-endian, and their
// number in the top byte, 0 for the bytes that open a sequence or a command.
// The text path loads one word a byte and stores it whole: no branch on the
// length, and the top byte lands in the slack that the next character
// overwrites.
struct TextTable {
  std::array<std::uint32_t, 256> word;
  std::uint32_t length(std::uint8_t b) const { return word[b] >> 24; }
};

const TextTable& MakeTable() {
  static const TextTable table = [] {
    TextTable t{};
    for (int i = 0; i < 256; ++i) {
      const auto b = static_cast<std::uint8_t>(i);
      // CR, LF, BS and BEL act on the local console as on the terminal;
      // printable ASCII is the same in both sets.
      const bool same = b == 0x07 || b == 0x08 || b == 0x0A || b == 0x0D || (b >= 0x20 && b < 0x7F);
      const Utf8Glyph g = same ? Utf8Glyph{{static_cast<char>(b), 0, 0}, 1} : Cp437Glyph(b);
      std::uint32_t word = 0;
      for (int k = g.len - 1; k >= 0; --k) word = (word << 8) | static_cast<std::uint8_t>(g.bytes[k]);
      const bool opens = b == kEsc || b == kClearScreen || b == kCommand || b == kRepeat;
      t.word[i] = word | (opens ? 0u : std::uint32_t{g.len} << 24);
    }
    return t;
  }();
  return table;
}

// Made before main, so that the per-byte path reads it without a guard.
const TextTable& text_table = MakeTable();
const TextTable& Table() { return text_table; }

bool SequenceParameter(std::uint8_t b) { return b == '[' || b == ';' || (b >= '0' && b <= '9'); }

void Put(std::uint8_t*& out, const Utf8Glyph& g) {
  std::memcpy(out, g.bytes, g.len);
  out += g.len;
}

}  // namespace

const std::uint32_t* const Utf8Output::kTextWords = text_table.word.data();

bool ParseCharsetSetting(std::string_view text, CharsetSetting& setting) {
  if (text == "cp437") {
    setting = CharsetSetting::kCp437;
  } else if (text == "utf8") {
    setting = CharsetSetting::kUtf8;
  } else if (text == "auto") {
    setting = CharsetSetting::kAuto;
  } else {
    return false;
  }
  return true;
}

const char* CharsetValue(CallerCharset set) { return set == CallerCharset::kUtf8 ? "utf8" : "cp437"; }

std::size_t Utf8Output::Translate(const std::uint8_t* in, std::size_t n, std::uint8_t* out) {
  const std::uint32_t* words = kTextWords;
  std::uint8_t* o = out;
  std::size_t i = 0;
  while (i < n) {
    if (command_length_ == 0) {
      if (!escape_) {
        // The text path: a run of bytes that open nothing, a word from the
        // table and one store a byte.
        for (; i < n; ++i) {
          const std::uint32_t word = words[in[i]];
          if (word < (1u << 24)) break;
          std::memcpy(o, &word, 4);
          o += word >> 24;
        }
        if (i == n) break;
        if (in[i] == kEsc) {
          escape_ = true;
          *o++ = kEsc;
          ++i;
        }
      }
      // The parameters of a sequence pass as they are.
      for (; escape_ && i < n && SequenceParameter(in[i]); ++i) *o++ = in[i];
      if (i == n) break;
    }
    o = Rest(in[i++], o);
  }
  return static_cast<std::size_t>(o - out);
}

// Out of line and answering the new end, so that the text path keeps its
// position in a register.
__attribute__((noinline)) std::uint8_t* Utf8Output::Rest(std::uint8_t b, std::uint8_t* out) {
  Byte(b, out);
  return out;
}

void Utf8Output::Byte(std::uint8_t b, std::uint8_t*& out) {
  // The AVATAR layer comes first in the door's output: its commands are
  // taken out of the stream even in the middle of an ANSI sequence.
  if (command_length_ != 0) {
    Command(b, out);
    return;
  }
  switch (b) {
    case kClearScreen:
      *out++ = b;
      return;
    case kRepeat:
      *out++ = b;
      command_length_ = 1;
      command_first_ = b;
      command_complete_ = 3;
      return;
    case kCommand:
      // Held back until the next byte tells whether a command follows or
      // the Ctrl-V is text (a glyph on the local screen).
      command_length_ = 1;
      command_first_ = b;
      command_complete_ = 0;
      return;
    default:
      Shown(b, out);
  }
}

void Utf8Output::Command(std::uint8_t b, std::uint8_t*& out) {
  if (command_first_ == kCommand && command_length_ == 1) {
    const int length = AvatarCommandLength(b);
    if (length < 0) {
      // No command: the Ctrl-V and this byte are text, as the AVATAR layer
      // passes both on (this byte opens no command of its own).
      command_length_ = 0;
      Shown(kCommand, out);
      Shown(b, out);
      return;
    }
    *out++ = kCommand;
    *out++ = b;
    command_second_ = b;
    command_length_ = 2;
    command_complete_ = static_cast<std::uint16_t>(length);
  } else {
    // A parameter: what a CP437 terminal would be sent, a high byte in its
    // UTF-8 form so that the stream stays UTF-8.
    if (b < 0x80) {
      *out++ = b;
    } else {
      Put(out, Cp437Glyph(b));
    }
    ++command_length_;
    if (command_first_ == kCommand && command_second_ == 0x19 && command_length_ == 3) {
      command_complete_ = static_cast<std::uint16_t>(b + 4);
    }
  }
  if (command_length_ == command_complete_) command_length_ = 0;
}

void Utf8Output::Shown(std::uint8_t b, std::uint8_t*& out) {
  if (!escape_) {
    if (b == kEsc) {
      escape_ = true;
      *out++ = b;
      return;
    }
    const TextTable& t = Table();
    if (t.length(b) == 0) {
      // An AVATAR command byte passed on as text: a glyph like any other.
      Put(out, Cp437Glyph(b));
      return;
    }
    const std::uint32_t word = t.word[b];
    std::memcpy(out, &word, 4);
    out += t.length(b);
    return;
  }
  // Inside a sequence: ESC starts a new one, "[", digits and ";" go on with
  // it, any other byte ends it. The local screen takes the ending byte as
  // part of the sequence whatever it is; a terminal would act on a control
  // byte there and go on with the sequence, so such a byte goes out as CAN,
  // which ends the sequence on the terminal and shows nothing.
  if (b == kEsc || SequenceParameter(b)) {
    *out++ = b;
    return;
  }
  escape_ = false;
  *out++ = b >= 0x20 && b < 0x7F ? b : kCan;
}

int Utf8KeyDecoder::Take(std::uint8_t b) {
  Utf8Step step = Feed(scan_, b);
  // Cut short: what came of the sequence is dropped, this byte is new.
  if (step.kind == Utf8Kind::kCutShort) step = Feed(scan_, b);
  // Overlong forms, surrogates, code points beyond Unicode and bytes that
  // begin nothing make no key.
  if (step.kind != Utf8Kind::kChar) return -1;
  return step.code < 0x80 ? static_cast<int>(step.code) : UnicodeToCp437(step.code);
}

}  // namespace vorn
