// Text in the chats: what a typed key and a text from outside may put through
// the output device, and the word carried to the next line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorn {

// Text from outside the door (a name, a title) made safe to write through
// the output device: backticks doubled, and the control characters that the
// device would act on (pauses, information codes, commands, AVATAR and ANSI
// sequences, clears) dropped.
std::string LiteralText(const std::string& text);

// A typed key that a chat takes as text: a character the output device
// shows as it is. The backtick is never taken, so that neither side can
// write inline codes.
bool TypedText(std::uint8_t key);

// A line reached its width: the word being typed (what follows the line's
// last break character) is taken off the line and rubbed out on the screen,
// "\b \b" through `write` for each of its characters, and answered, to go on
// at the start of the next line. A line that holds no break character stays
// as it is and answers nothing.
std::optional<std::string> CarryLastWord(std::string& line, std::string_view breaks,
                                         void (*write)(std::string_view));

}  // namespace vorn
