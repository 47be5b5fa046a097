// The information codes after Ctrl-F (the caller) and Ctrl-K (the system),
// and the three Ctrl-K gatherings (display file, colour, language text).
#pragma once

#include <cstdint>
#include <string>

#include "term/info_code_scan.h"

namespace vorn {

// Acts on what a byte of an information code came to: appends the text a
// code inserts to `out`, sets a colour, shows a display file, hangs up.
void ActOnInfoCode(const InfoStep& step, std::string& out);
// The text an information code produces, without side effects on the
// gathering state (for measuring in the centring step).
std::string InfoCodeText(std::uint8_t control, std::uint8_t ch);

}  // namespace vorn
