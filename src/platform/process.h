// The door's own process: its environment and its standard output.
#pragma once

#include <string>
#include <string_view>

namespace vorn {

// The value of the environment variable `name`, or null when it is not set
// (an empty value is set).
const char* EnvironmentValue(const std::string& name);

// The value of an environment variable whose name is matched without regard
// to case, as DOS keeps them; empty when it is not set.
std::string EnvNoCase(const std::string& name);

// Standard output, for what the program prints at a shell (the sysop
// options): buffered, and written out by FlushStandardOutput().
void WriteStandardOutput(std::string_view text);
void FlushStandardOutput();
// Whether standard output is a terminal (colour is shown only there).
bool StandardOutputIsTerminal();

}  // namespace vorn
