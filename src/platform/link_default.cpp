// The line of an unset VORN_COM<n>: where the door's standard input is the
// caller, that is the line.
#include "platform/link_default.h"

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "platform/linux_platform.h"

namespace vorn {

StandardInput LookAtStandardInput() {
  struct stat st;
  if (fstat(STDIN_FILENO, &st) != 0) return StandardInput::kOther;
  if (S_ISSOCK(st.st_mode)) return StandardInput::kSocket;
  if (!isatty(STDIN_FILENO)) return StandardInput::kOther;
  // The local screen goes to the controlling terminal (/dev/tty): standard
  // input on that same terminal is the sysop's console. tcgetsid answers
  // only for the controlling terminal, through any descriptor of it.
  if (ConsoleOnTerminal() && tcgetsid(STDIN_FILENO) != -1) return StandardInput::kConsole;
  return StandardInput::kTerminal;
}

}  // namespace vorn
