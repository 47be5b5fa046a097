// Arbitrary bytes from the sysop's terminal through the key decoder, as the
// terminal keyboard feeds them: whatever they are, the scan stays valid,
// every answer takes or drops at least one byte and no more than it holds,
// every byte fed is taken into a key, dropped or still held, a sequence is
// waited for only while it is shorter than the longest the decoder waits
// for, and once the wait for a lone ESC is over every byte is taken or
// dropped. The first byte tells after which of the first eight pieces the
// wait is over.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "console/key_decoder.h"

using namespace vorn;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// Takes one answer into the count; true while more may be ready.
bool Count(const KeyScan& s, std::size_t held_before, const KeyStep& step, std::size_t& answered) {
  Check(Valid(s));
  if (step.kind == KeyStepKind::kPartial) {
    Check(s.length == held_before);
    return false;
  }
  Check(step.length >= 1 && step.length <= held_before);
  Check(s.length == held_before - step.length);
  answered += step.length;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t waits = data[0];
  data += 1;
  size -= 1;
  KeyScan scan;
  std::size_t pos = 0, answered = 0;
  for (int round = 0; pos < size; ++round) {
    // A piece of the bytes more each round (all that are left after eight),
    // then the wait is over or not.
    const std::size_t have = round < 8 ? std::min(size, pos + 1 + round % 7) : size;
    while (pos < have) {
      std::size_t held = scan.length + 1u;
      KeyStep step = Feed(scan, data[pos++]);
      while (Count(scan, held, step, answered)) {
        held = scan.length;
        step = Next(scan);
      }
      Check(scan.length < kMaxKeySequence);
    }
    if (round >= 8 || ((waits >> round) & 1)) {
      for (;;) {
        const std::size_t held = scan.length;
        const KeyStep step = Flush(scan);
        if (!Count(scan, held, step, answered)) break;
      }
      Check(scan.length == 0);
    }
    Check(answered + scan.length == pos);
  }
  return 0;
}
