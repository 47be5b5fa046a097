// The inline-code interpreter: backtick codes, control characters, Ctrl-X
// commands, and the hand-over to the information codes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vorn {

// Takes one character; appends the text to pass on to `out`.
void InterpretChar(std::uint8_t ch, std::string& out);

// The centring step for a chunk that starts with the centre code.
void CentreChunk(const std::uint8_t* chunk, std::size_t n);

void ResetCodeInterpreter();

inline constexpr std::size_t kCodeBufferMax = 10;
inline constexpr std::size_t kCommandBufferMax = 80;

struct CodeInterpreterState {
  // The backtick code being gathered, from the backtick on; empty when no
  // code is open.
  std::array<char, kCodeBufferMax> code{};
  std::size_t code_length = 0;
  // The DOS command being gathered after Ctrl-X.
  bool gathering_command = false;
  std::array<char, kCommandBufferMax> command{};
  std::size_t command_length = 0;
};
CodeInterpreterState& CodeInterpreter();

}  // namespace vorn
