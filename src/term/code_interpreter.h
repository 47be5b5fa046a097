// The inline-code interpreter: backtick codes, control characters, Ctrl-X
// commands, and the hand-over to the information codes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "term/code_grammar.h"

namespace vorn {

// Takes one character; appends the text to pass on to `out`.
void InterpretChar(std::uint8_t ch, std::string& out);

// Acts on a complete backtick code (its letter upper-cased, its argument)
// when it is one of the colour codes A, B, F, H and L; false otherwise.
bool ActOnColourCode(char letter, std::string_view arg);

void ResetCodeInterpreter();

// True while no code is open or being gathered: then every character other
// than a backtick and the control characters of the code table is passed on
// unchanged.
bool InterpreterPassesPlainText();

inline constexpr std::size_t kCommandBufferMax = 80;

struct CodeInterpreterState {
  // The backtick code being gathered.
  CodeBuffer code;
  // The DOS command being gathered after Ctrl-X.
  bool gathering_command = false;
  std::array<char, kCommandBufferMax> command{};
  std::size_t command_length = 0;
  // An information code was started and has not yet been seen to end: the
  // information codes get every character until they take one no more.
  bool info_code_open = false;
};
const CodeInterpreterState& CodeInterpreter();
// The record to set up and look into in tests.
CodeInterpreterState& CodeInterpreterForTests();

}  // namespace vorn
