// The inline-code interpreter: backtick codes, control characters, Ctrl-X
// commands, and the hand-over to the information codes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "term/code_scan.h"

namespace vorn {

// Takes one character; appends the text to pass on to `out`.
void InterpretChar(std::uint8_t ch, std::string& out);

// Acts on a complete backtick code (its letter upper-cased, its argument)
// when it is one of the colour codes A, B, F, H and L; false otherwise.
bool ActOnColourCode(char letter, std::string_view arg);

void ResetCodeInterpreter();
// Drops an information code under way, leaving a backtick code and a
// command in text as they are.
void ResetInfoCodes();

// True while no code is open or being gathered: then every character other
// than a backtick and the control characters of the code table is passed on
// unchanged.
bool InterpreterPassesPlainText();

// The interpreter's record is the scanner of what it reads.
using CodeInterpreterState = CodeScan;
const CodeInterpreterState& CodeInterpreter();
// The record to set up and look into in tests.
CodeInterpreterState& CodeInterpreterForTests();

}  // namespace vorn
