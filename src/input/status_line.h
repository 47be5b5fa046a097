// The sysop's status bar on rows 24 and 25.
#pragma once

#include <cstdint>
#include <string>

namespace vorn {

// The pages of the bar: 1 to 9 show two lines of facts (1 the caller, 4 the
// clock, 9 the sysop's keys), 10 hides the bar and gives its rows back to
// the window.
inline constexpr int kStatusPageCaller = 1;
inline constexpr int kStatusPageClock = 4;
inline constexpr int kStatusPageHelp = 9;
inline constexpr int kStatusPageNone = 10;
// Added to a page: that page, drawn again even when it is the one shown.
inline constexpr int kStatusPageRedraw = 10;
constexpr int Redrawn(int page) { return page + kStatusPageRedraw; }
// Whether the bar takes rows 24 and 25 while `page` is shown.
constexpr bool StatusBarShown(int page) { return page >= kStatusPageCaller && page < kStatusPageNone; }

// Writes the text straight into the screen buffer at the 0-based column and
// row, every cell in the console's text attribute, without moving the cursor;
// at most 80 characters and never past column 79. A row above 24 is run-time
// error 255.
void WriteToScreen(int column, int row, const std::string& text);

// p as a plain number, so that status_line_page + 10 above 255 still counts
// as above 20 instead of wrapping round to a page.
void ShowStatusPage(int p);
// Hides the bar as page 10 does, while the caller's record keeps the page
// that was shown (the record goes back to the host with it).
void HideStatusLine();
std::uint8_t CallerAge();
// The two lines of page n (1..10), before padding.
void BuildStatusPage(int n, std::string& line_a, std::string& line_b);
std::uint8_t StatusAttribute();
std::uint8_t WantsChatAttribute();

}  // namespace vorn
