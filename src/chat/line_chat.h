// The line chat, with its capture log.
#pragma once

namespace vorn {

int LineChat();

// Colours of the two sides in the line chat.
inline constexpr const char* kSysopChatColour = "`a12:";
inline constexpr const char* kCallerChatColour = "`a3:";

}  // namespace vorn
