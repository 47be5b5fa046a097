#include "input/status_line.h"

#include "platform/unbuilt.h"

namespace vorn {

void ShowStatusPage(std::uint8_t) { VORN_UNBUILT(); }
std::uint8_t CallerAge() { VORN_UNBUILT(); }
void BuildStatusPage(int, std::string&, std::string&) { VORN_UNBUILT(); }
std::uint8_t StatusAttribute() { VORN_UNBUILT(); }
std::uint8_t WantsChatAttribute() { VORN_UNBUILT(); }

}  // namespace vorn
