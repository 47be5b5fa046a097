// A test's name made from a description: every character that is no letter
// or digit becomes "_", as test names must be.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace vorn::test {

inline std::string TestName(std::string_view description) {
  std::string n;
  for (const char c : description) n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return n;
}

}  // namespace vorn::test
