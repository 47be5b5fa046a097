// The caller's keys as they come off the line, translated to the PC's keys.
#pragma once

#include <cstdint>
#include <string>

namespace vorn {

// The scanner of the caller's keys: one byte at a time, what a terminal's
// bytes stand for among the PC's keys.
struct CallerKeyScan {
  enum class At : std::uint8_t {
    kStart,     // nothing under way
    kPcPair,    // after a 00h: the scan code follows at once or not at all
    kAfterEsc,  // after ESC: the next byte, if it comes soon, goes with it
    kAfterCsi,  // after ESC [: the next byte, whenever it comes, ends it
  };
  At at = At::kStart;
};

enum class CallerKeyKind : std::uint8_t {
  kKeys,      // `keys` are what the bytes come to (one to three bytes)
  kNeedByte,  // the next byte must come first; `CallerKeyScan::at` says how long
              // it is waited for
};

struct CallerKeyStep {
  CallerKeyKind kind = CallerKeyKind::kNeedByte;
  std::uint8_t count = 0;
  std::uint8_t keys[3] = {};
};

// Takes one byte. The state has moved on when it answers.
CallerKeyStep Feed(CallerKeyScan& s, std::uint8_t b);
// The wait for the next byte gave up: what the bytes so far come to (a lone
// 00h comes to nothing, a lone ESC to itself).
CallerKeyStep Finish(CallerKeyScan& s);
bool Valid(const CallerKeyScan& s);

// Takes the caller's next byte, and what belongs with it, from the line into
// `caller_queue`: a terminal's 00h and scan code as they are (a 00h that
// nothing follows is dropped), ESC [ with a cursor letter and the editing
// control keys as 00h and the PC key's scan code, everything else as it
// came. The wait for the third byte of ESC [ keeps the call monitor and the
// sysop's keys running.
void TakeCallerByte(std::string& caller_queue);

}  // namespace vorn
