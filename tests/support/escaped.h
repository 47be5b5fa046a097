// Bytes as a failing check shows them: printable ASCII as it is, every other
// byte as \xNN, so that a control byte or a UTF-8 sequence reads plainly.
#pragma once

#include <cstdio>
#include <string>

namespace vorn::test {

inline std::string Escaped(const std::string& s) {
  std::string r;
  for (unsigned char c : s) {
    if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      r += hex;
    } else {
      r.push_back(static_cast<char>(c));
    }
  }
  return r;
}

}  // namespace vorn::test
