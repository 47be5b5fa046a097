// The EMSI chat: the caller's terminal is asked to enter (and to leave) its
// own chat mode, and each side types in an area of its own.
#pragma once

namespace vorn {

// Sends the request to enter (start) or leave the chat until the caller's
// terminal accepts it or the tries are used up; true when it accepted.
bool EmsiChatRequest(bool start);
int EmsiChat();

}  // namespace vorn
