// The local screen emulation of what the caller sees: the AVATAR layer (the
// pipeline's first stage) and the local renderer with its ANSI interpreter
// (the last stage).
#pragma once

#include <cstdint>
#include <string>

namespace vorn {

// Takes one byte; appends to `out` the 0, 1 or 2 bytes to pass on.
void AvatarLayer(std::uint8_t b, std::string& out);
// Shows one character on the local console, interpreting ANSI sequences.
void RenderChar(std::uint8_t ch);

bool InsertMode();
void SetInsertMode(bool on);

void ResetLocalScreen();

}  // namespace vorn
