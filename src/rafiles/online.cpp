#include "rafiles/online.h"

#include "platform/unbuilt.h"

namespace vorn {

void WriteActivity(const std::string&) { VORN_UNBUILT(); }
void ClearActivity() { VORN_UNBUILT(); }
std::string ActivityFileName() { VORN_UNBUILT(); }
std::uint8_t GetPageStatus() { VORN_UNBUILT(); }
void SetPageStatus(std::uint8_t) { VORN_UNBUILT(); }
bool SysopAvailable() { VORN_UNBUILT(); }
std::string FlagSetText(std::uint8_t) { VORN_UNBUILT(); }

}  // namespace vorn
