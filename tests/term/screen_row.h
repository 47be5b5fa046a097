// A row of the local screen as text, for the tests of the output stages.
#pragma once

#include <string>

#include "console/console.h"

namespace vorn::test {

// The characters of screen row r (from 1), trailing blanks and NULs cut.
inline std::string ScreenRow(int r) {
  std::string s;
  for (int c = 0; c < 80; ++c) {
    const char ch = static_cast<char>(Console().screen.Char(r - 1, c));
    s.push_back(ch == '\0' ? ' ' : ch);
  }
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

}  // namespace vorn::test
