// The line of an unset VORN_COM<n>: where the door's standard input is the
// caller, that is the line.
#pragma once

namespace vorn {

// What the door's standard input is, which decides the line of an unset
// VORN_COM<n>. A host that hands the door its caller on standard input and
// output gives it a socket, or a terminal (mostly a pseudo-terminal) of the
// caller's. The sysop's console is the terminal the local screen is shown
// on: the door's controlling terminal, unless VORN_CONSOLE=none says there
// is none. Standard input on that terminal is the sysop at his keyboard, not
// a caller, and the line is the serial port as it always was.
enum class StandardInput {
  kSocket,    // the caller: the line is standard input and output
  kTerminal,  // a terminal other than the sysop's console: the same
  kConsole,   // the sysop's console: the serial device
  kOther,     // a pipe, a file, /dev/null or closed: the serial device
};
StandardInput LookAtStandardInput();

}  // namespace vorn
