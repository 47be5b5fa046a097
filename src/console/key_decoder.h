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
// The decoder answers, for the bytes at the front of the input: a key and how
// many bytes it took, a partial sequence (wait for more), or no match (that
// many bytes mean no key and are dropped). The keyboard owns the wait for a
// lone ESC: after it, it asks again with `more_may_follow` false, and every
// partial sequence then resolves (ESC alone is the ESC key).
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/pc_key.h"

namespace vorn {

enum class KeyMatchKind { kFound, kPartial, kNoMatch };

struct KeyMatch {
  KeyMatchKind kind = KeyMatchKind::kNoMatch;
  std::size_t length = 0;  // bytes taken (found) or dropped (no match)
  PcKey key;               // when found
};

// The longest sequence the decoder waits for; longer input without an end
// is not a key sequence.
inline constexpr std::size_t kMaxKeySequence = 32;

// `n` is at least 1.
KeyMatch DecodeKey(const std::uint8_t* bytes, std::size_t n, bool more_may_follow);

// The scan code of Alt with that character (a letter of either case, a
// digit, "-" or "="), or 0.
std::uint8_t AltScanCode(std::uint8_t ch);

}  // namespace vorn
