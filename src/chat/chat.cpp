#include "chat/chat.h"

#include "platform/unbuilt.h"

namespace vorn {

void ChatModuleInit() { VORN_UNBUILT(); }
void RunChat() { VORN_UNBUILT(); }
int LineChat() { VORN_UNBUILT(); }
bool EmsiChatRequest(bool) { VORN_UNBUILT(); }
int EmsiChat() { VORN_UNBUILT(); }
int SplitScreenChat() { VORN_UNBUILT(); }
void RepaintCallerScreen() { VORN_UNBUILT(); }

}  // namespace vorn
