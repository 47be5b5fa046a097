/*
 * Answers the options a sysop can give at a shell: the version, the help text, or a configuration
 * check. RunSysopOption matches the single argument and either prints a text built here or hands
 * over to the check, whose result becomes the exit code. Its return value tells its caller whether
 * the arguments were dealt with at all. The texts are built afresh on each call, and the help text
 * looks on disk for the README it names.
 */
#include "app/command_line.h"

#include <cstring>

#include "app/config_check.h"
#include "platform/files.h"
#include "platform/linux_platform.h"
#include "platform/platform.h"
#include "platform/process.h"

namespace vorn {

namespace {

// The build has to define this macro as a constant string, or the initialiser does not compile.
constexpr const char* kProgramVersion = VORN_VERSION;

// The README installed beside the program (PREFIX/share/doc/valdorin), or
// the one of the source tree it was built from.
std::string ReadmePath() {
  const std::string program = ProgramPath();
  // The slash itself is kept: /usr/bin/valdorin gives /usr/bin/../ here. With no slash in the
  // path, npos + 1 wraps to 0, the directory part is empty and the prefix is just ../.
  const std::string prefix = program.substr(0, program.find_last_of('/') + 1) + "../";
  const std::string installed = prefix + "share/doc/valdorin/README.md";
  if (IsRegularFile(installed)) return ExpandPath(installed);
  // This fallback path is fixed at build time and returned without a look at whether the file
  // exists.
  return VORN_README_PATH;
}

void Print(const std::string& text) {
  WriteStandardOutput(text);
  FlushStandardOutput();
}

}  // namespace

std::string VersionText() {
  return std::string("valdorin ") + kProgramVersion + " (door framework VORN v3.00)\n";
}

std::string HelpText() {
  std::string text = std::string("valdorin ") + kProgramVersion +
                     ": a quick-login door for Remote Access 2.x hosts.\n";
  // The raw string starts with a line break, which ends up as the blank line under the title.
  // Everything up to the closing delimiter is printed as it stands, indentation included.
  text += R"(
The host starts it on a node while a caller is online: in the node's
directory, with no arguments, after writing EXITINFO.BBS and DORINFO1.DEF.
The caller sees valdorin.ans and a bar of four choices (Custom, No, Yes,
Setup); the door rewrites the hot keys of the host's login menu file for
the login items he wants, keeps his own marks in his EXITINFO.BBS record
and hands the line back. It reads VALDORIN.CFG and valdorin.ans from the
directory of its program file.

For the sysop at a shell (a host passes no arguments):
  valdorin --check     run in a node's directory with the host's environment:
                       reads every file start-up reads, changes nothing, and
                       prints a line for each; exit 0 when the door would
                       start a call, 1 when it would end with a configuration
                       error, 2 when there are warnings only
  valdorin --help      this text
  valdorin --version   the program's name and version

Environment:
  RA                 the host's system directory (after the current directory)
  COMSPEC            the shell of the DOS-shell key (Alt-J) and of *C commands
  SHELL              the shell when COMSPEC is not set (else /bin/sh)
  VornChat           the chat forms allowed: ANS, AVT, EMSI (unset: every form)
  VORN_COM<n>        COM<n>'s line, the caller's (see below)
  VORN_CHARSET       the caller's characters: cp437, utf8 or auto (the default)
  VORN_CONSOLE       tty: the local screen on /dev/tty (default), or none
  VORN_DRIVE_<L>     the directory DOS drive letter L stands for (default /)
  VORN_FUZZ_SECONDS  (CI only) seconds each fuzz target runs, default 20

The caller's line, VORN_COM<n> for the port n that DORINFO1.DEF names:
  (unset)              standard input and output when standard input is a
                       socket, or a terminal that is not the sysop's console
                       (the door's controlling terminal; with
                       VORN_CONSOLE=none there is none); otherwise the
                       serial device /dev/ttyS<n-1>
  /dev/...             that serial device or terminal (raw, 8N1)
  stdio                standard input and output
  fd:N, fd:R:W         inherited descriptors: one both ways, or read and write
  listen:[HOST:]PORT   one TCP caller accepted on HOST (default 127.0.0.1),
                       speaking telnet, unless ,raw (a gateway that speaks none)
  connect:[HOST:]PORT  a TCP connection the door opens to the host's port
  unix:PATH            a Unix stream socket the door connects to
  An IPv6 host is written in brackets (listen:[::1]:2323). Append ,telnet
  to stdio, fd:, connect: or unix: to speak telnet there, and ,utf8 or
  ,cp437 to any of them to name the caller's character set.
)";
  text += "\nThe manual page valdorin(1) and the README tell more: " + ReadmePath() + "\n";
  return text;
}

// True means the option was handled and exit_code holds the result; false means the arguments are
// not one of these options. With an argument count other than two, exit_code is left untouched.
bool RunSysopOption(int argc, const char* const* argv, int& exit_code) {
  // The count includes the program name, so --check followed by another word makes 3 and is not
  // taken as an option.
  if (argc != 2) return false;
  const char* option = argv[1];
  exit_code = 0;
  if (std::strcmp(option, "--version") == 0) {
    Print(VersionText());
  } else if (std::strcmp(option, "--help") == 0) {
    Print(HelpText());
  } else if (std::strcmp(option, "--check") == 0) {
    // The platform goes in before the check runs; the two printing options install none.
    InstallQuietLinuxPlatform();
    exit_code = RunConfigCheck();
  } else {
    // An unknown single argument prints nothing here, but exit_code has already been set to 0.
    return false;
  }
  return true;
}

}  // namespace vorn
