// The count of a display's rows and columns, one byte at a time, the way the
// caller's screen advances: when a page is full, the display pauses.
#pragma once

#include <cstdint>

#include "util/control_bytes.h"

namespace vorn {

struct PageCount {
  int rows = 0;  // the caller's screen length: the page is full at this row
  int row = 1;
  std::uint8_t column = 1;
};

enum class PageStep : std::uint8_t { kGoOn, kPageFull };

// Takes one byte. A byte that comes after the last column starts the next
// row and is not counted itself.
inline PageStep Feed(PageCount& p, std::uint8_t b) {
  if (p.column == 80) {
    ++p.row;
    p.column = 0;
  } else {
    switch (b) {
      case kBel: break;
      case kBs: if (p.column > 1) --p.column; break;
      case kLf: ++p.row; break;
      case kCtrlL: p.row = 0; p.column = 0; break;  // the screen clears
      case kCr: p.column = 1; break;
      default: ++p.column; break;
    }
  }
  return p.row < p.rows ? PageStep::kGoOn : PageStep::kPageFull;
}

// A state Feed can be in while the page is not yet full.
inline bool Valid(const PageCount& p) { return p.column <= 80 && p.row >= 0 && p.row <= p.rows; }

}  // namespace vorn
