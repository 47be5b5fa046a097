// The sysop's command line. A host starts the door with no arguments (and
// any it passes are ignored); at a shell, "valdorin --help", "--version" and
// "--check" answer and touch nothing.
#pragma once

#include <string>

namespace vorn {

// One line: the program's name and version.
std::string VersionText();
// What the door is, how a host starts it, its environment and these options.
std::string HelpText();

// When the arguments are exactly one of the sysop's options, runs it and
// gives its exit code in `exit_code`; false for every other argument list,
// which the door ignores as it runs.
bool RunSysopOption(int argc, const char* const* argv, int& exit_code);

}  // namespace vorn
