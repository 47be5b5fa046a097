#include "term/display_file.h"

#include "platform/unbuilt.h"

namespace vorn {

std::uint8_t ShowDisplayFile(const std::string&, const std::string&, std::uint8_t) { VORN_UNBUILT(); }
void ShowNodeMessages() { VORN_UNBUILT(); }
bool DisplayInProgress() { VORN_UNBUILT(); }
std::uint8_t RunningDisplayPaging() { VORN_UNBUILT(); }
void ResetDisplayFiles() {}

}  // namespace vorn
