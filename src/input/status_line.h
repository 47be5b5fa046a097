// The sysop's status bar on rows 24 and 25.
#pragma once

#include <cstdint>
#include <string>

namespace vorn {

// p as a plain number, so that status_line_page + 10 above 255 still counts
// as above 20 instead of wrapping round to a page.
void ShowStatusPage(int p);
std::uint8_t CallerAge();
// The two lines of page n (1..10), before padding.
void BuildStatusPage(int n, std::string& line_a, std::string& line_b);
std::uint8_t StatusAttribute();
std::uint8_t WantsChatAttribute();

}  // namespace vorn
