/*
 * Recognises the sysop's shell options and answers them on standard output. RunSysopOption
 * compares the single argument with each option in turn, prints a text built by VersionText or
 * HelpText, or hands over to RunConfigCheck, whose result becomes the exit code. A false return
 * tells the caller that no option was given and nothing was printed, so it can go on as a door.
 */
#include "app/command_line.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace vorn {

namespace {

constexpr const char* kProgramVersion = "1.0";

void Print(const std::string& text) {
  // The text is written by its length and flushed at once, so the whole answer has left the buffer
  // before the caller goes on to end the program.
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

std::string VersionText() {
  return std::string("valdorin ") + kProgramVersion + " (door framework VORN v3.00)\n";
}

std::string HelpText() {
  std::string text = std::string("valdorin ") + kProgramVersion +
                     ": a quick-login door for Remote Access 2.x hosts.\n";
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
  VORN_COM<n>        COM<n>'s line: a device, stdio, fd:N or listen:[HOST:]PORT
  VORN_CHARSET       the caller's characters: cp437, utf8 or auto (the default)
  VORN_CONSOLE       tty: the local screen on /dev/tty (default), or none
  VORN_DRIVE_<L>     the directory DOS drive letter L stands for (default /)
  VORN_FUZZ_SECONDS  (CI only) seconds each fuzz target runs, default 20
)";
  text += "\nThe README tells more: README.md at the top of the source tree\n(" VORN_README_PATH
          ").\n";
  return text;
}

bool RunSysopOption(int argc, const char* const* argv, int& exit_code) {
  // The count includes the program's own name, so 2 means exactly one argument. "valdorin --check
  // extra" has 3 and is not taken as an option.
  if (argc != 2) return false;
  const char* option = argv[1];
  // This is set before the option is known, so the caller's variable becomes 0 even when an
  // unknown option makes the result false.
  exit_code = 0;
  if (std::strcmp(option, "--version") == 0) {
    Print(VersionText());
  } else if (std::strcmp(option, "--help") == 0) {
    Print(HelpText());
  } else if (std::strcmp(option, "--check") == 0) {
    InstallQuietLinuxPlatform();
    exit_code = RunConfigCheck();
  } else {
    return false;
  }
  return true;
}

}  // namespace vorn
