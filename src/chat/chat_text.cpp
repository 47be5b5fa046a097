// Text in the chats: what a typed key and a text from outside may put through
// the output device, and the word carried to the next line.
#include "chat/chat_text.h"

#include "term/pipeline_bytes.h"

namespace vorn {

bool TypedText(std::uint8_t key) { return key >= 0x20 && ShowsAsText(key); }

std::optional<std::string> CarryLastWord(std::string& line, std::string_view breaks,
                                         void (*write)(std::string_view)) {
  const std::size_t last_break = line.find_last_of(breaks);
  if (last_break == std::string::npos) return std::nullopt;
  std::string word = line.substr(last_break + 1);
  line.resize(last_break + 1);
  for (std::size_t i = 0; i < word.size(); ++i) write("\b \b");
  return word;
}

std::string LiteralText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto b = static_cast<std::uint8_t>(c);
    if (b == '`') {
      out += "``";
    } else if (ShowsAsText(b)) {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace vorn
