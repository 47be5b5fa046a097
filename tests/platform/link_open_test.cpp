// Reading VORN_COM<n>: what each value names, and the values refused.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

#include "link_test_util.h"
#include "platform/link_default.h"
#include "platform/link_open.h"
#include "support/temp_dir.h"
#include "wire/caller_charset.h"

namespace vorn {
namespace {

using Kind = LinkSpec::Kind;

// One row of the table below. Which of the last fields count depends on the kind: the switch in
// the test compares the path for devices and Unix sockets, the descriptors for kFd, and host and
// port for the network kinds. The zeros and empty strings elsewhere are fillers that nothing
// checks.
struct GoodCase {
  const char* value;
  Kind kind;
  const char* path_or_host;
  // For kFd these are the read and the write descriptor, and a single number fills both: "fd:5"
  // expects 5 and 5, "fd:3:4" expects 3 and 4. For listen and connect only a is compared.
  int a, b;  // descriptors, or the port
  // The default differs by kind. A listening line speaks telnet unless ",raw" turns it off; the
  // other kinds that can speak it do so only after ",telnet".
  bool telnet;
};

TEST(ParseLinkSpec, ValuesAndWhatTheyName) {
  const GoodCase cases[] = {
      {"/dev/ttyUSB0", Kind::kDevice, "/dev/ttyUSB0", 0, 0, false},
      {"/dev/serial/by-id/usb-FTDI,x", Kind::kDevice, "/dev/serial/by-id/usb-FTDI,x", 0, 0, false},
      {"stdio", Kind::kStdio, "", 0, 0, false},
      {"stdio,telnet", Kind::kStdio, "", 0, 0, true},
      {"fd:5", Kind::kFd, "", 5, 5, false},
      {"fd:0,telnet", Kind::kFd, "", 0, 0, true},
      {"fd:3:4", Kind::kFd, "", 3, 4, false},
      {"fd:7:8,telnet", Kind::kFd, "", 7, 8, true},
      {"listen:2323", Kind::kListen, "127.0.0.1", 2323, 0, true},
      {"listen:0.0.0.0:23", Kind::kListen, "0.0.0.0", 23, 0, true},
      {"listen:localhost:65535", Kind::kListen, "localhost", 65535, 0, true},
      {"listen:[::1]:2323", Kind::kListen, "::1", 2323, 0, true},
      {"listen:10.0.0.5:1,telnet", Kind::kListen, "10.0.0.5", 1, 0, true},
      {"listen:127.0.0.1:2323,raw", Kind::kListen, "127.0.0.1", 2323, 0, false},
      {"listen:2323,raw,utf8", Kind::kListen, "127.0.0.1", 2323, 0, false},
      {"listen:[::1]:2323,utf8,raw", Kind::kListen, "::1", 2323, 0, false},
      {"connect:127.0.0.1:4000", Kind::kConnect, "127.0.0.1", 4000, 0, false},
      {"connect:4000", Kind::kConnect, "127.0.0.1", 4000, 0, false},
      {"connect:[::1]:4000,telnet", Kind::kConnect, "::1", 4000, 0, true},
      {"connect:bbs.example:23,cp437,telnet", Kind::kConnect, "bbs.example", 23, 0, true},
      {"unix:/run/bbs/node1.sock", Kind::kUnix, "/run/bbs/node1.sock", 0, 0, false},
      {"unix:node1.sock,telnet", Kind::kUnix, "node1.sock", 0, 0, true},
      {"unix:/run/a,b.sock,utf8,telnet", Kind::kUnix, "/run/a,b.sock", 0, 0, true},
      {"unix:/run/x,telnet,telnet", Kind::kUnix, "/run/x,telnet", 0, 0, true},
  };
  for (const GoodCase& c : cases) {
    SCOPED_TRACE(c.value);
    // Made anew for each row, so a field the parser fails to set cannot pass on a value left by
    // the row before.
    LinkSpec line_value;
    std::string error;
    ASSERT_TRUE(ParseLinkSpec(c.value, line_value, error)) << error;
    EXPECT_EQ(line_value.kind, c.kind);
    EXPECT_EQ(line_value.telnet, c.telnet);
    switch (c.kind) {
      case Kind::kDevice:
      case Kind::kUnix:
        EXPECT_EQ(line_value.path, c.path_or_host);
        break;
      case Kind::kFd:
        EXPECT_EQ(line_value.read_fd, c.a);
        EXPECT_EQ(line_value.write_fd, c.b);
        break;
      case Kind::kListen:
      case Kind::kConnect:
        EXPECT_EQ(line_value.host, c.path_or_host);
        EXPECT_EQ(line_value.port, c.a);
        break;
      case Kind::kStdio:
        break;
    }
  }
}

// These are near misses of accepted values. Numbers stop at their range: 2147483648 is one above
// the largest 32-bit int, and ports run from 1 to 65535. An IPv6 host needs its brackets, since
// "::1:23" does not show where the port begins. Keywords are case-sensitive, "raw" belongs to
// listen alone, and two options of the same sort are refused even when they agree. A device path
// may contain an unknown comma part, but a final ",telnet" is an error and not part of the name.
TEST(ParseLinkSpec, MalformedValuesAreErrors) {
  const char* cases[] = {
      "",
      "stdin",
      "STDIO",
      " stdio",
      "stdio ",
      "stdio,",
      "stdio,,telnet",
      "stdio,telnet,telnet",
      "stdio,TELNET",
      "stdio,raw",
      "fd:",
      "fd:-1",
      "fd:+3",
      "fd:3x",
      "fd: 3",
      "fd:abc",
      "fd:99999999999",
      "fd:2147483648",
      "fd:3:",
      "fd::4",
      "fd:3:4:5",
      "fd:3,bogus",
      "listen:",
      "listen:host:",
      "listen:host:0",
      "listen:0",
      "listen:host:65536",
      "listen:host:23x",
      "listen::23",
      "listen:::1:23",
      "listen:[::1]23",
      "listen:[::1:23",
      "listen:[]:23",
      "listen:127.0.0.1:23,raw,telnet",
      "listen:127.0.0.1:23,telnet,raw",
      "listen:127.0.0.1:23,raw,raw",
      "fd:3,raw",
      "connect:127.0.0.1:23,raw",
      "connect:",
      "connect:host:",
      "connect:host:0",
      "connect:host:65536",
      "connect::23",
      "connect:::1:23",
      "connect:[::1]23",
      "connect:127.0.0.1:23,bogus",
      "unix:",
      "unix:,telnet",
      "unix:,utf8,telnet",
      "/dev/ttyS0,telnet",
      "/dev/ttyS0,telnet,utf8",
      "stdio,utf8,cp437",
      "stdio,utf8,utf8",
      "stdio,auto",
      "stdio,UTF8",
      "fd:3,utf-8",
      "ttyS0",
      "dev/ttyS0",
      "tcp:127.0.0.1:23",
      "CONNECT:127.0.0.1:23",
      "UNIX:/run/x",
      "COM1",
  };
  for (const char* value : cases) {
    SCOPED_TRACE(value);
    LinkSpec line_value;
    std::string error;
    EXPECT_FALSE(ParseLinkSpec(value, line_value, error));
    // The string starts empty in each round, so the text must come from this very call.
    EXPECT_FALSE(error.empty());
  }
}

// The character set and telnet may come in either order, as the two kFd rows show. Only an exact
// name counts: "/dev/by-id/a,utf8x" keeps its whole text as the path and stays at kAuto.
TEST(ParseLinkSpec, TheCallersCharacterSetAtTheEnd) {
  struct Case {
    const char* value;
    Kind kind;
    bool telnet;
    // kAuto stands for a value without a character set suffix. It cannot be written as one:
    // "stdio,auto" is among the malformed values above.
    CharsetSetting set;
    const char* path;
  };
  const Case cases[] = {
      {"stdio", Kind::kStdio, false, CharsetSetting::kAuto, ""},
      {"stdio,utf8", Kind::kStdio, false, CharsetSetting::kUtf8, ""},
      {"fd:3,telnet,cp437", Kind::kFd, true, CharsetSetting::kCp437, ""},
      {"fd:3,utf8,telnet", Kind::kFd, true, CharsetSetting::kUtf8, ""},
      {"listen:2323,utf8", Kind::kListen, true, CharsetSetting::kUtf8, ""},
      {"/dev/ttyUSB0,utf8", Kind::kDevice, false, CharsetSetting::kUtf8, "/dev/ttyUSB0"},
      {"/dev/ttyUSB0,cp437", Kind::kDevice, false, CharsetSetting::kCp437, "/dev/ttyUSB0"},
      {"/dev/by-id/a,utf8x", Kind::kDevice, false, CharsetSetting::kAuto, "/dev/by-id/a,utf8x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    LinkSpec line_value;
    std::string error;
    ASSERT_TRUE(ParseLinkSpec(c.value, line_value, error)) << error;
    EXPECT_EQ(line_value.kind, c.kind);
    EXPECT_EQ(line_value.telnet, c.telnet);
    EXPECT_EQ(line_value.charset, c.set);
    // Compared for every kind, so a line that has no path must leave this field empty.
    EXPECT_EQ(line_value.path, c.path);
  }
}

// A bad value on either side does not stop the lookup. "listen:2323,bogus" gives no character set
// and no note, so VORN_CHARSET decides. An unknown VORN_CHARSET such as "UTF-8" falls back to
// kAuto and is reported in the note.
TEST(LinuxCallerCharset, TheSuffixWinsOverTheVariableWhichWinsOverAuto) {
  struct Case {
    // std::nullopt is a variable that is not set, which is distinct from one set to an empty
    // string; both are tried for VORN_CHARSET.
    std::optional<std::string> com, charset;
    CharsetSetting set;
    bool noted;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, CharsetSetting::kAuto, false},
      {"listen:2323", std::nullopt, CharsetSetting::kAuto, false},
      {"listen:2323", "", CharsetSetting::kAuto, false},
      {"listen:2323", "utf8", CharsetSetting::kUtf8, false},
      {"listen:2323", "cp437", CharsetSetting::kCp437, false},
      {"listen:2323", "auto", CharsetSetting::kAuto, false},
      {"listen:2323,cp437", "utf8", CharsetSetting::kCp437, false},
      {"fd:4,utf8", "cp437", CharsetSetting::kUtf8, false},
      {"/dev/ttyUSB1,utf8", std::nullopt, CharsetSetting::kUtf8, false},
      {"listen:2323", "UTF-8", CharsetSetting::kAuto, true},
      {"listen:2323,bogus", "utf8", CharsetSetting::kUtf8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.com.value_or("(unset)") + " / " + c.charset.value_or("(unset)"));
    test::ScopedEnv com("VORN_COM2", c.com);
    test::ScopedEnv charset("VORN_CHARSET", c.charset);
    std::string note;
    // Ports count from 0 and the variables from 1, so port 1 reads VORN_COM2.
    EXPECT_EQ(LinuxCallerCharset(1, note), c.set);
    EXPECT_EQ(!note.empty(), c.noted) << note;
    if (c.noted) {
      // The charset is dereferenced here, so a row with noted set must give it a value.
      EXPECT_NE(note.find("VORN_CHARSET=" + *c.charset), std::string::npos) << note;
    }
  }
}

// What an unset VORN_COM3 names for a process whose standard input is
// `stdin_fd` (-1: closed), with `ctty` as its controlling terminal (-1:
// none) and VORN_CONSOLE as given. Run in a child of its own session, so
// that the controlling terminal is the test's to choose.
struct DefaultLine {
  StandardInput in;
  bool stdio;         // the line is standard input and output
  bool serial_path;   // else it is /dev/ttyS2, the device of COM3
};

// The child has only its exit status to answer with, so three results are packed into one number:
// the StandardInput value times 4, plus 2 for stdio, plus 1 for the serial path. An input value of
// 3 with stdio gives 14, and 14 / 4 is 3 again with bit 2 set and bit 1 clear. Codes 100 and 101
// are kept for failures, so a packed result has to stay below 100.
DefaultLine LookInChild(int stdin_fd, int ctty, const std::optional<std::string>& console) {
  const pid_t pid = fork();
  if (pid == 0) {
    // This has to come before the ioctl: only a session leader that has no controlling terminal
    // yet can acquire one. The terminal is released when the child exits, so later rows can use
    // the same one.
    setsid();
    if (ctty >= 0 && ioctl(ctty, TIOCSCTTY, 0) != 0) _exit(100);
    if (stdin_fd >= 0) {
      dup2(stdin_fd, 0);
    } else {
      close(0);
    }
    if (console) {
      setenv("VORN_CONSOLE", console->c_str(), 1);
    } else {
      unsetenv("VORN_CONSOLE");
    }
    // Removed in the child alone, so that the default is what gets looked up whatever the tests
    // were started with.
    unsetenv("VORN_COM3");
    LinkSpec line_value;
    std::string error;
    if (!LinkSpecOfPort(2, line_value, error)) _exit(101);
    const int in = static_cast<int>(LookAtStandardInput());
    const int stdio = line_value.kind == LinkSpec::Kind::kStdio ? 1 : 0;
    const int serial = line_value.kind == LinkSpec::Kind::kDevice && line_value.path == "/dev/ttyS2" ? 1 : 0;
    // _exit ends the child on the spot. A return would carry on with the remaining rows and tests
    // in a second process, and exit would flush output buffers copied from the parent.
    _exit(in * 4 + stdio * 2 + serial);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // Catches a child killed by a signal as well as one that left with 100 or 101.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) < 100) << status;
  const int code = WEXITSTATUS(status);
  return {static_cast<StandardInput>(code / 4), (code & 2) != 0, (code & 1) != 0};
}

// A socket or a terminal on standard input is taken for the caller, unless that terminal is the
// process's own console. It counts as the console only when it is the controlling terminal and
// VORN_CONSOLE is not "none"; VORN_CONSOLE=tty does not make a console of any other terminal.
TEST(LinkSpecOfPort, UnsetTakesStandardInputWhereItIsTheCaller) {
  int sockets[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets), 0);
  // Two pairs are needed, so that the controlling terminal can be a different one from standard
  // input.
  int master = -1, slave = -1, console_master = -1, console = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(openpty(&console_master, &console, nullptr, nullptr, nullptr), 0);
  int pipe_fds[2];
  ASSERT_EQ(pipe2(pipe_fds, O_CLOEXEC), 0);
  const int null_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  test::TempDir dir;
  const int file_fd = open(dir.File("exitinfo.bbs").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(file_fd, 0);

  using In = StandardInput;
  struct Case {
    const char* what;
    int stdin_fd, ctty;
    std::optional<std::string> console;
    In in;
  };
  const Case cases[] = {
      {"a socket", sockets[1], -1, std::nullopt, In::kSocket},
      {"a socket, a console elsewhere", sockets[1], console, std::nullopt, In::kSocket},
      {"a terminal, no controlling terminal", slave, -1, std::nullopt, In::kTerminal},
      {"a terminal, VORN_CONSOLE=tty but no controlling terminal", slave, -1, "tty", In::kTerminal},
      {"a terminal, the console another one", slave, console, std::nullopt, In::kTerminal},
      {"a terminal, the console another one, VORN_CONSOLE=tty", slave, console, "tty", In::kTerminal},
      {"the controlling terminal", slave, slave, std::nullopt, In::kConsole},
      {"the controlling terminal, VORN_CONSOLE=tty", slave, slave, "tty", In::kConsole},
      {"the controlling terminal, VORN_CONSOLE empty", slave, slave, "", In::kConsole},
      {"the controlling terminal, VORN_CONSOLE=none", slave, slave, "none", In::kTerminal},
      {"/dev/null", null_fd, -1, std::nullopt, In::kOther},
      {"a pipe", pipe_fds[0], -1, std::nullopt, In::kOther},
      {"a regular file", file_fd, -1, std::nullopt, In::kOther},
      {"closed", -1, -1, std::nullopt, In::kOther},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DefaultLine got = LookInChild(c.stdin_fd, c.ctty, c.console);
    EXPECT_EQ(got.in, c.in);
    // The expected line follows from the input kind: a pipe is kOther, so stdio must be false and
    // the path /dev/ttyS2. Checking both flags also rules out a third kind of line, for which both
    // would be false.
    const bool caller = c.in == In::kSocket || c.in == In::kTerminal;
    EXPECT_EQ(got.stdio, caller);
    EXPECT_EQ(got.serial_path, !caller);
  }
  // Both ends stay open until every row has run. Closing a master earlier would hang up its
  // terminal for the children still to come.
  for (int fd : {sockets[0], sockets[1], master, slave, console_master, console, pipe_fds[0], pipe_fds[1],
                 null_fd, file_fd}) {
    close(fd);
  }
}

TEST(OpenLinuxLink, MalformedValueNamesTheVariableAndTheValue) {
  test::ScopedEnv env("VORN_COM4", "listen:nowhere");
  std::string error;
  EXPECT_FALSE(OpenLinuxLink(3, error));
  // rfind with position 0 can match only at the start, so the message has to begin with this
  // prefix; the reason follows it.
  EXPECT_EQ(error.rfind("VORN_COM4=listen:nowhere: ", 0), 0u) << error;
}

TEST(OpenLinuxLink, PortOutsideTheRangeIsRefused) {
  std::string error;
  EXPECT_FALSE(OpenLinuxLink(-1, error));
  EXPECT_FALSE(error.empty());
  // The error text still holds the message of the first call, so only the result is checked here.
  EXPECT_FALSE(OpenLinuxLink(255, error));
}

}  // namespace
}  // namespace vorn
