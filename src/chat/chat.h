// Sysop chat: the entry, the line chat with its capture log, the EMSI chat
// and the split-screen chat with the repaint of the caller's screen.
#pragma once

#include <cstdint>

namespace vorn {

void ChatModuleInit();
void RunChat();
int LineChat();
bool EmsiChatRequest(bool start);
int EmsiChat();
int SplitScreenChat();
void RepaintCallerScreen();

}  // namespace vorn
