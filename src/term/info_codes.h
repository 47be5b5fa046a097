// The information codes after Ctrl-F (the caller) and Ctrl-K (the system),
// and the three Ctrl-K gatherings (display file, colour, language text).
#pragma once

#include <cstdint>
#include <string>

namespace vorn {

// Ctrl-F or Ctrl-K seen: the next character selects the code.
void StartInfoCode(std::uint8_t control);
// When a gathering or a pending code takes ch, appends its result to `out`
// and answers true; otherwise false (the interpreter goes on).
bool HandleInfoChar(std::uint8_t ch, std::string& out);
// The text an information code produces, without side effects on the
// gathering state (for measuring in the centring step).
std::string InfoCodeText(std::uint8_t control, std::uint8_t ch);

void ResetInfoCodes();

}  // namespace vorn
