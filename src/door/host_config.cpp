#include "door/host_config.h"

#include "platform/unbuilt.h"

namespace vorn {

void ReadHostConfig() { VORN_UNBUILT(); }
void ApplySecurityLimits(std::uint16_t) { VORN_UNBUILT(); }
void PresetHostConfigColours() { VORN_UNBUILT(); }

}  // namespace vorn
