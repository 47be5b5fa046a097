// Runs the door program in a terminal of its own, as the sysop has it at the
// node: a tmux session on a server of its own (its own -L socket name), 80 x
// 25. The test types on the sysop's keyboard with send-keys and reads his
// screen with capture-pane; a control-mode client reports each piece of output
// the door writes, so a wait for the screen wakes when something was drawn.
//
// Every wait has a real time-out and ends as soon as what it waits for is on
// the screen: the harness never sleeps for a fixed time.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace vorn::test {

struct SysopTerminalOptions {
  std::string program;           // the program to run
  std::vector<std::string> args;
  std::string directory;         // its current directory
  std::vector<std::string> env;  // NAME=value entries set for it
  // Words put in front of the program (env, faketime ...): the command line
  // is wrapper... program args...
  std::vector<std::string> wrapper;
  // The pane stays after the program has ended, showing what it left on the
  // terminal (see WaitForExit), as the sysop's shell would.
  bool keep_after_exit = false;
};

class SysopTerminal {
 public:
  explicit SysopTerminal(const SysopTerminalOptions& options);
  ~SysopTerminal();
  SysopTerminal(const SysopTerminal&) = delete;
  SysopTerminal& operator=(const SysopTerminal&) = delete;

  // Presses keys by tmux's names ("M-j", "C-a", "Enter", "Escape", "BSpace").
  void Press(const std::string& key_name);
  // Types the text as it stands, all of it at once as a fast typist or a
  // paste would.
  void Type(const std::string& text);
  // The screen as it shows now, one line per row.
  std::string Screen();
  // The same with its colours: capture-pane's SGR sequences in the text, and
  // the blanks at the end of each row kept (tmux_screen.h reads it as cells).
  std::string ScreenWithColours();
  // Waits until `text` shows on the screen, up to timeout_ms.
  bool WaitForScreen(const std::string& text, int timeout_ms);
  // Waits until `text` no longer shows.
  bool WaitForScreenWithout(const std::string& text, int timeout_ms);
  // Waits for the program to end; answers its exit code, or -1 when it did
  // not end in time.
  int Wait(int timeout_ms);
  // The same for a pane kept after the program's end: the screen can still
  // be read afterwards.
  int WaitForExit(int timeout_ms);
  // The screen as it was at the last look (for failure messages).
  const std::string& LastScreen() const { return last_screen_; }

 private:
  // Reads what the control client reports, waiting at most wait_ms; false
  // once the session has ended.
  bool Pump(int wait_ms);
  bool WaitForScreenTo(bool show, const std::string& text, int timeout_ms);
  std::vector<std::string> Tmux(std::vector<std::string> args) const;
  std::string RunTmux(const std::vector<std::string>& args) const;

  std::string socket_;
  TempDir scratch_;
  pid_t control_pid_ = -1;
  int control_out_ = -1;   // what the control client reports
  int control_in_ = -1;    // held open: the client ends at end of input
  bool ended_ = false;
  std::string last_screen_;
};

}  // namespace vorn::test
