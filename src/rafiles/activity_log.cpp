#include "rafiles/activity_log.h"

#include "platform/unbuilt.h"

namespace vorn {

void WriteLogLine(const std::string&) { VORN_UNBUILT(); }
std::string LogFilePath() { VORN_UNBUILT(); }

}  // namespace vorn
