// A tmux pane's screen read back as cells, character and colour, so that two
// terminals' screens can be compared cell for cell (SysopTerminal runs the
// panes).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vorn::test {

// A cell as a PC screen would hold it: the character (as Unicode) and the
// colour attribute (foreground with its intensity bit, background, blink).
struct TerminalCell {
  char32_t ch = U' ';
  std::uint8_t attr = 0x07;
};
using TerminalScreen = std::array<std::array<TerminalCell, 80>, 25>;

// A tmux pane's screen from `capture-pane -p -e`: its text with SGR
// sequences. Bold or a bright colour is the intensity bit, default colours
// are grey on black, reverse video swaps the two.
TerminalScreen ParseCapture(const std::string& capture);

// The first cell of rows [first_row, last_row] (from 1) in which the two
// screens differ, in character or colour (a blank shows only its
// background), described; empty when they agree.
std::string FirstDifference(const TerminalScreen& a, const TerminalScreen& b, int first_row = 1,
                            int last_row = 25);

// Both screens side by side, for a failure report.
std::string SideBySide(const TerminalScreen& a, const TerminalScreen& b);

// Row r (from 1) as UTF-8 text.
std::string RowText(const TerminalScreen& s, int r);

}  // namespace vorn::test
