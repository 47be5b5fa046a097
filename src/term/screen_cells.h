// Where the local cursor is on the whole screen (the console counts it from
// the window's corner), for the operations that work on screen cells.
#pragma once

#include "console/console.h"

namespace vorn {

// 1-based screen column and row of the cursor.
inline int CursorScreenColumn() { return Console().win_left + ConsoleWhereX() - 1; }
inline int CursorScreenRow() { return Console().win_top + ConsoleWhereY() - 1; }

inline int WindowWidth() { return Console().win_right - Console().win_left + 1; }
inline int WindowHeight() { return Console().win_bottom - Console().win_top + 1; }

}  // namespace vorn
