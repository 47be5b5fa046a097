// The host's configuration files: CONFIG.RA, MODEM.RA and LIMITS.RA.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vorn {

// ReadHostConfig is ReadConfigRa (false when the host's version is too old,
// or the file could not be read) and then ReadModemRa; a check of a node's
// configuration runs them one at a time.
void ReadHostConfig();
bool ReadConfigRa();
void ReadModemRa();
// Where a host file is opened from: the start directory, else the host's
// system directory (with the name in the letter case each place uses).
using StartOrHostPaths = std::array<std::string, 2>;
StartOrHostPaths ConfigRaPaths();
StartOrHostPaths ModemRaPaths();
StartOrHostPaths LimitsRaPaths();
// The caller's new security level, and the time and download limits of the
// LIMITS.RA record for it.
void ApplySecurityLimits(std::uint16_t new_level);
// The level alone, the limits left as they are (the sysop's lockout).
void SetSecurityLevel(std::uint16_t level);
// The colour presets written into the zero-filled CONFIG.RA image.
void PresetHostConfigColours();

}  // namespace vorn
