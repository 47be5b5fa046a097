#include "platform/process.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "util/strings.h"

extern char** environ;

namespace vorn {

const char* EnvironmentValue(const std::string& name) { return std::getenv(name.c_str()); }

std::string EnvNoCase(const std::string& name) {
  if (const char* exact = std::getenv(name.c_str())) return exact;
  const std::string wanted = UpCase(name);
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const char* eq = std::strchr(*e, '=');
    if (eq == nullptr) continue;
    if (UpCase(std::string(*e, static_cast<std::size_t>(eq - *e))) == wanted) return eq + 1;
  }
  return {};
}

void WriteStandardOutput(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

void FlushStandardOutput() { std::fflush(stdout); }

bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

}  // namespace vorn
