// The host's configuration files: CONFIG.RA, MODEM.RA and LIMITS.RA.
#pragma once

#include <cstdint>

namespace vorn {

void ReadHostConfig();
void ApplySecurityLimits(std::uint16_t new_level);
// The colour presets written into the zero-filled CONFIG.RA image.
void PresetHostConfigColours();

}  // namespace vorn
