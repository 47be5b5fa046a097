#include "door/external.h"

#include "platform/unbuilt.h"

namespace vorn {

std::unique_ptr<SavedScreen> SaveScreen(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t) { VORN_UNBUILT(); }
void RestoreScreen(std::unique_ptr<SavedScreen>) { VORN_UNBUILT(); }
void RunExternal(const std::string&) { VORN_UNBUILT(); }
std::string ExpandMacros(const std::string&, bool&, bool&) { VORN_UNBUILT(); }

}  // namespace vorn
