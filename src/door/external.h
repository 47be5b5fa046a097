// External programs and the DOS shell.
#pragma once

#include <string>
#include <vector>

namespace vorn {

void RunExternal(const std::string& command);
// The caller no longer waits for a chat: the sysop has chatted with him, or a
// program run with "*#" has.
void ClearWantsChat();
// Macro expansion of a command line; notes "*H" and "*#".
std::string ExpandMacros(const std::string& command, bool& keep_fossil, bool& clear_chat);
// The expanded command split into the program and its arguments: at the
// blanks of the command as written, never at blanks an expansion brought.
std::vector<std::string> CommandWords(const std::string& command, bool& keep_fossil,
                                      bool& clear_chat);

}  // namespace vorn
