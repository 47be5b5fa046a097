#include "door/external.h"

#include "platform/unbuilt.h"

namespace vorn {

void RunExternal(const std::string&) { VORN_UNBUILT(); }
std::string ExpandMacros(const std::string&, bool&, bool&) { VORN_UNBUILT(); }

}  // namespace vorn
