// The sysop's status bar on rows 24 and 25.
#pragma once

#include <cstdint>
#include <string>

namespace vorn {

void ShowStatusPage(std::uint8_t p);
std::uint8_t CallerAge();
// The two lines of page n (1..10), before padding.
void BuildStatusPage(int n, std::string& line_a, std::string& line_b);
std::uint8_t StatusAttribute();
std::uint8_t WantsChatAttribute();

}  // namespace vorn
