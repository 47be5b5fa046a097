#include "term/encoder.h"

#include "platform/unbuilt.h"

namespace vorn {

std::uint8_t CurrentAttribute() { VORN_UNBUILT(); }
void SetCurrentAttribute(std::uint8_t) { VORN_UNBUILT(); }
std::uint8_t CallerAttribute() { VORN_UNBUILT(); }
void SetCallerAttribute(std::uint8_t) { VORN_UNBUILT(); }
void SendColour() { VORN_UNBUILT(); }
void SetForeground(std::uint8_t) { VORN_UNBUILT(); }
void SetBackground(std::uint8_t) { VORN_UNBUILT(); }
void HighIntensityOn() { VORN_UNBUILT(); }
void HighIntensityOff() { VORN_UNBUILT(); }
void MoveCursor(std::uint8_t, std::uint8_t) { VORN_UNBUILT(); }
void ClearScreen() { VORN_UNBUILT(); }
void ClearToEndOfLine() { VORN_UNBUILT(); }
void DrawRun(std::uint8_t, std::uint8_t) { VORN_UNBUILT(); }
void ResetEncoder() {}

}  // namespace vorn
