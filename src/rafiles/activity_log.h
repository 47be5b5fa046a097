// The host's activity log.
#pragma once

#include <string>

namespace vorn {

// Appends one line in the host's log format; failures are silent.
void WriteLogLine(const std::string& text);
// The log's file name as the host configures it (the CONFIG.RA field).
std::string LogFileName();
// The log's file name with "*N" replaced, upper-cased.
std::string LogFilePath();

}  // namespace vorn
