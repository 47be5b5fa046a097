// Sysop chat: the entry that Alt-C runs, which picks the line chat, the EMSI
// chat or the split-screen chat.
#pragma once

namespace vorn {

void ChatModuleInit();
void RunChat();

// True when the caller can have the split-screen or the EMSI chat.
bool CallerCanSplitOrEmsi();

}  // namespace vorn
