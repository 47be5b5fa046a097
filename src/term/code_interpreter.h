// The inline-code interpreter: backtick codes, control characters, Ctrl-X
// commands, and the hand-over to the information codes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "term/code_scan.h"

namespace vorn {

// Acts on a complete code, a wait, the bell or a command in text; the other
// steps are the pipeline's to route and do nothing here.
void ActOnTextStep(const TextStep& step);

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
// Kept by the pipeline (term/pipeline.cpp), which feeds it; so are the
// resets and InterpreterPassesPlainText above.
const CodeInterpreterState& CodeInterpreter();
// The record to set up and look into in tests.
CodeInterpreterState& CodeInterpreterForTests();

}  // namespace vorn
