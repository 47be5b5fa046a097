// The inline-code interpreter: backtick codes, control characters, Ctrl-X
// commands, and the hand-over to the information codes.
#pragma once

#include <cstdint>
#include <string>

namespace vorn {

// Takes one character; appends the text to pass on to `out`.
void InterpretChar(std::uint8_t ch, std::string& out);

// The centring step for a chunk that starts with the centre code.
void CentreChunk(const std::uint8_t* chunk, std::size_t n);

void ResetCodeInterpreter();

}  // namespace vorn
