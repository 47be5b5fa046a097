#include "term/code_interpreter.h"

#include "platform/unbuilt.h"

namespace vorn {

void InterpretChar(std::uint8_t, std::string&) { VORN_UNBUILT(); }
void CentreChunk(const std::uint8_t*, std::size_t) { VORN_UNBUILT(); }
void ResetCodeInterpreter() {}

}  // namespace vorn
