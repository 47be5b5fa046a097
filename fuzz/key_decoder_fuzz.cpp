// Arbitrary bytes from the sysop's terminal through the key decoder, as the
// terminal keyboard reads them: whatever they are, every answer takes or
// drops at least one byte and no more than there are, a sequence is waited
// for only while more bytes may follow and it is shorter than the longest
// the decoder waits for, and once the wait for a lone ESC is over every
// byte is taken or dropped. The first byte tells in which of the first
// eight rounds more bytes may follow.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "console/key_decoder.h"

using namespace vorn;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t waits = data[0];
  data += 1;
  size -= 1;
  std::size_t pos = 0;
  for (int round = 0; pos < size; ++round) {
    // The bytes the terminal has given so far: all of them, or a piece more
    // each round while the wait lasts (eight rounds at most).
    const bool more = round < 8 && ((waits >> round) & 1);
    const std::size_t have = more ? std::min(size, pos + 1 + round % 7) : size;
    while (pos < have) {
      const std::size_t n = have - pos;
      const KeyMatch m = DecodeKey(data + pos, n, more);
      if (m.kind == KeyMatchKind::kPartial) {
        Check(more && n < kMaxKeySequence);
        break;
      }
      Check(m.length >= 1 && m.length <= n);
      pos += m.length;
    }
  }
  return 0;
}
