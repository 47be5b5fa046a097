// Text in the chats: what a typed key and a text from outside may put through
// the output device, and the word carried to the next line.
#include "chat/chat.h"

#include "term/pipeline_bytes.h"

namespace vorn {

bool TypedText(std::uint8_t key) { return key >= 0x20 && ShowsAsText(key); }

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
