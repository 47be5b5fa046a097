#include "term/info_codes.h"

#include "platform/unbuilt.h"

namespace vorn {

void StartInfoCode(std::uint8_t) { VORN_UNBUILT(); }
bool HandleInfoChar(std::uint8_t, std::string&) { VORN_UNBUILT(); }
std::string InfoCodeText(std::uint8_t, std::uint8_t) { VORN_UNBUILT(); }
void ResetInfoCodes() {}

}  // namespace vorn
