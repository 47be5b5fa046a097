// Real terminals for end-to-end tests: a tmux server of the test's own (its
// own -L socket name, no configuration file), whose sessions are 80 x 25
// terminals with no status bar, and their screens read back as cells.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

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

class TmuxServer {
 public:
  TmuxServer();
  ~TmuxServer();
  TmuxServer(const TmuxServer&) = delete;
  TmuxServer& operator=(const TmuxServer&) = delete;

  // A detached session running `command` (through the shell) on an 80 x 25
  // terminal; true when it started.
  bool Start(const std::string& session, const std::string& command);
  TerminalScreen Screen(const std::string& session);
  // send-keys: each entry a key name ("Enter", "F7", "Down") or text.
  void Keys(const std::string& session, const std::vector<std::string>& keys);

 private:
  std::string Run(const std::vector<std::string>& args, int* status = nullptr);
  std::string socket_;
};

}  // namespace vorn::test
