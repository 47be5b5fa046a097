// The built-in texts the door falls back on where the host's language file
// has none.
#pragma once

#include <cstdint>
#include <string>

namespace vorn {

// The built-in default of text n (empty when it has none).
std::string DefaultLanguageText(std::uint16_t n);

}  // namespace vorn
