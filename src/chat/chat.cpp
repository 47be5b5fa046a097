#include "chat/chat.h"

#include "door/door_context.h"

#include "platform/unbuilt.h"

namespace vorn {

// The sysop starts a chat with Alt-C.
void ChatModuleInit() { door.key_hook_table[0x2E] = &RunChat; }
void RunChat() { VORN_UNBUILT(); }
int LineChat() { VORN_UNBUILT(); }
bool EmsiChatRequest(bool) { VORN_UNBUILT(); }
int EmsiChat() { VORN_UNBUILT(); }
int SplitScreenChat() { VORN_UNBUILT(); }
void RepaintCallerScreen() { VORN_UNBUILT(); }

}  // namespace vorn
