// The door's own process: its environment.
#pragma once

#include <string>

namespace vorn {

// The value of the environment variable `name`, or null when it is not set
// (an empty value is set).
const char* EnvironmentValue(const std::string& name);

// The value of an environment variable whose name is matched without regard
// to case, as DOS keeps them; empty when it is not set.
std::string EnvNoCase(const std::string& name);

}  // namespace vorn
