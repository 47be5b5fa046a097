// Terminal key sequences to PC keyboard keys.
//
// One table maps the sequences terminals send (xterm's CSI and SS3 forms with
// their modifier parameters, the VT220 "~" forms, rxvt's "^" "$" "@" forms,
// the Linux console's ESC [ [ A..E) to PC keys: 00h and the BIOS scan code,
// with the shift flags the BIOS would have shown (bit 1 Shift, bit 2 Ctrl,
// bit 3 Alt). Around the table: ESC before a key is Alt, ESC or the meta bit
// before a letter, a digit, "-" or "=" is that Alt key, UTF-8 characters give
// their CP437 code, Backspace (7Fh) gives 08h, NUL is Ctrl-2.
//
// The decoder is a byte scanner: the caller owns a `KeyScan` that holds the
// bytes not yet a whole key, and feeds it the terminal's bytes one at a time.
// Each answer is for the bytes at the front: a key and how many bytes it
// took, a partial sequence (wait for more), or no key (that many bytes mean
// nothing and are dropped). One byte can settle several answers (ESC [ 1 ;
// then a control byte is ESC, "[", "1", ";" and the control byte), so after
// a key or a drop the caller asks `Next` until it answers partial. The
// caller owns the wait for a lone ESC: when it
// is over, `Flush` answers as if no more bytes will come, and every partial
// sequence resolves (ESC alone is the ESC key).
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/pc_key.h"

namespace vorn {

// The longest sequence the decoder waits for; longer input without an end
// is not a key sequence.
inline constexpr std::size_t kMaxKeySequence = 32;

// The bytes not yet a whole key, owned by the caller.
struct KeyScan {
  std::uint8_t bytes[kMaxKeySequence]{};
  std::uint8_t length = 0;
};

enum class KeyStepKind : std::uint8_t {
  kPartial,  // the bytes held are the beginning of a key, or none are held
  kKey,      // a key, from the first `length` bytes held
  kDropped,  // the first `length` bytes held mean no key and are gone
};

struct KeyStep {
  KeyStepKind kind = KeyStepKind::kPartial;
  std::uint8_t length = 0;  // bytes taken (key) or dropped
  PcKey key;                // for kKey
};

// Takes one byte and answers for the bytes at the front. Every answer but a
// partial one takes bytes, and a partial one holds fewer than
// kMaxKeySequence, so there is always room for the next byte.
KeyStep Feed(KeyScan& s, std::uint8_t byte);
// The next answer for the bytes held, more bytes still to come.
KeyStep Next(KeyScan& s);
// The next answer for the bytes held when no more will come: never partial
// while bytes are held.
KeyStep Flush(KeyScan& s);
// A state the scan can be in.
bool Valid(const KeyScan& s);

// The scan code of Alt with that character (a letter of either case, a
// digit, "-" or "="), or 0.
std::uint8_t AltScanCode(std::uint8_t ch);

}  // namespace vorn
