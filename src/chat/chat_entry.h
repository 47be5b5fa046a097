// Sysop chat: the entry that Alt-C runs, which picks the line chat, the EMSI
// chat or the split-screen chat.
#pragma once

namespace vorn {

void ChatModuleInit();
void RunChat();

// The chat module's record: whether a chat is running.
struct ChatEntryState {
  bool chat_active = false;
};
bool ChatActive();
// The record to set up in tests.
ChatEntryState& ChatEntryForTests();
void ResetChat();

// True when the caller can have the split-screen or the EMSI chat.
bool CallerCanSplitOrEmsi();

}  // namespace vorn
