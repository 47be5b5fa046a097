/*
 * Routes the local screen's calls to VORN_UNBUILT, except the reset, which returns at once because
 * no state is held here.
 */
#include "term/local_screen.h"

#include "platform/unbuilt.h"

namespace vorn {

void AvatarLayer(std::uint8_t, std::string&) { VORN_UNBUILT(); }
void RenderChar(std::uint8_t) { VORN_UNBUILT(); }
bool InsertMode() { VORN_UNBUILT(); }
void SetInsertMode(bool) { VORN_UNBUILT(); }
void ResetLocalScreen() {}

}  // namespace vorn
