// Runs the door program as a child process, the caller scripted on the other
// end of a socket pair that the child inherits as VORN_COM1=fd:N, or on the
// child's standard input and output (a socket, or a pseudo-terminal) with
// VORN_COM1 unset, or on a connection the test made itself.
//
// Every wait has a real time-out and ends as soon as what it waits for has
// arrived: the harness never sleeps for a fixed time.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <string>
#include <vector>

namespace vorn::test {

// How the scripted caller's line is handed to the program.
enum class Handover {
  kFd,             // a socket pair, VORN_COM1=fd:N
  kStdinSocket,    // a socket pair as standard input and output, VORN_COM1 unset
  kStdinTerminal,  // a pseudo-terminal (in its default modes) as standard input and output, VORN_COM1 unset
};

struct DoorProcessOptions {
  std::string program;              // the program to run
  // Words put in front of the program (faketime, env ...), the first found
  // on PATH: the command line is wrapper... program.
  std::vector<std::string> wrapper;
  std::string directory;            // its current directory
  std::vector<std::string> env;     // NAME=value entries set on top of ours
  bool caller_line = true;          // give it a caller, as `handover` says
  Handover handover = Handover::kFd;
  std::string output_file;          // its standard output and error go here
  // The sysop's console: a pseudo-terminal that is the program's
  // controlling terminal (VORN_CONSOLE=tty), instead of none.
  bool console_terminal = false;
  // With the console: the caller's line is that same terminal, on the
  // program's standard input and output (VORN_COM1=stdio), as when the door
  // is started by hand from a shell. The caller's side is then the console
  // (ConsoleOutput, TypeOnConsole) and there is no socket.
  bool line_on_console = false;
};

class DoorProcess {
 public:
  explicit DoorProcess(const DoorProcessOptions& options);
  ~DoorProcess();
  DoorProcess(const DoorProcess&) = delete;
  DoorProcess& operator=(const DoorProcess&) = delete;

  // The caller's end of a line the test made itself (a connection the door
  // opened or accepted), for a program started without a caller line.
  void TakeCallerLine(int fd);
  // The caller types.
  void Send(const std::string& bytes);
  // Waits until `text` has arrived at the caller (since the start), up to
  // timeout_ms; true when it has.
  bool WaitFor(const std::string& text, int timeout_ms);
  // Waits until `text` arrives again after `from` (an offset into
  // Received()); answers the offset just past it, or npos.
  std::size_t WaitForAfter(const std::string& text, std::size_t from, int timeout_ms);
  // Everything the caller has received so far.
  const std::string& Received() const { return received_; }
  // The caller hangs up: its end of the line is closed.
  void HangUp();
  // Sends the program a signal.
  void Signal(int sig);
  // Waits for the program to end, reading what it still sends; answers its
  // exit code, 128 + n for a signal n, or -1 when it did not end in time
  // (it is then killed). With read_line false the caller takes nothing
  // meanwhile, as a caller who stopped reading.
  int Wait(int timeout_ms, bool read_line = true);
  // What the door has sent that the caller has not read yet.
  std::size_t Unread() const;
  bool Running() const { return pid_ > 0 && !exited_; }
  // Whether the program has ended, looked at without waiting.
  bool Ended() { return Reap(); }
  // The program's peak resident memory in KiB, once it has ended.
  long PeakMemoryKib() const { return peak_kib_; }
  // For benchmarks that read the line themselves and look at the process.
  pid_t pid() const { return pid_; }
  int caller_fd() const { return caller_fd_; }

  // Reads what has arrived on the line and the console, waiting at most
  // wait_ms for something.
  void Watch(int wait_ms) { Pump(wait_ms); }
  // With a console terminal: what the program wrote to its console, and its modes now and before the
  // program started.
  const std::string& ConsoleOutput() const { return console_; }
  termios ConsoleModes() const;
  const termios& ConsoleModesBefore() const { return console_before_; }
  // Sets the console's modes, as a shell or another program on the same
  // terminal does.
  void SetConsoleModes(const termios& modes);
  // Types on the console's keyboard.
  void TypeOnConsole(const std::string& bytes);
  // Waits until `text` has been written to the console, up to timeout_ms.
  bool WaitForConsole(const std::string& text, int timeout_ms);
  // Waits until the program is stopped (SIGSTOP), up to timeout_ms.
  bool WaitStopped(int timeout_ms);
  // With the caller on a pseudo-terminal: its modes now (the test holds
  // the terminal open) and before the program started.
  termios LineModes() const;
  const termios& LineModesBefore() const { return line_before_; }

 private:
  // Reads what has arrived, waiting at most wait_ms for something.
  void Pump(int wait_ms, bool read_line = true);
  bool Reap();

  pid_t pid_ = -1;
  int caller_fd_ = -1;
  bool caller_socket_ = true;
  int line_slave_ = -1;
  termios line_before_{};
  int console_master_ = -1;
  int console_slave_ = -1;
  termios console_before_{};
  std::string console_;
  bool exited_ = false;
  int status_ = 0;
  long peak_kib_ = 0;
  std::string received_;
};

}  // namespace vorn::test
