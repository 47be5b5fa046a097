// Text in the chats: the word carried to the next line, and text from outside
// made literal for the output device.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "chat/chat_text.h"
#include "term/ansi_renderer.h"
#include "term/avatar_layer.h"
#include "term/code_interpreter.h"
#include "term/pipeline_fixture.h"

namespace vorn::test {
namespace {

std::string written;
void Record(std::string_view text) { written += text; }

TEST(CarryLastWord, TakesTheWordAfterTheLastBreakAndRubsItOut) {
  struct Case {
    std::string line;
    const char* breaks;
    std::optional<std::string> word;
    std::string line_after;
  };
  const Case cases[] = {
      {"hello world", " ", "world", "hello "},
      {"a b c", " ", "c", "a b "},
      {"well-known", " -", "known", "well-"},
      {"well-known", " ", std::nullopt, "well-known"},
      {"one two-three", " -", "three", "one two-"},
      {"ends in a blank ", " ", "", "ends in a blank "},
      {"", " ", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    written.clear();
    std::string line = c.line;
    const std::optional<std::string> word = CarryLastWord(line, c.breaks, &Record);
    EXPECT_EQ(word, c.word) << c.line;
    EXPECT_EQ(line, c.line_after) << c.line;
    std::string rubbed;
    for (std::size_t i = 0; word && i < word->size(); ++i) rubbed += "\b \b";
    EXPECT_EQ(written, rubbed) << c.line;
  }
}

class LiteralTextThroughPipeline : public PipelineTest {};

// Whatever the byte, its literal form shows at most that byte, as it is, on
// both sides, and leaves no code, command or sequence open.
TEST_F(LiteralTextThroughPipeline, EveryByteShowsAsItselfOrNotAtAll) {
  for (int i = 0; i < 256; ++i) {
    const char b = static_cast<char>(i);
    ConsoleClrScr();
    Sent();
    OutWrite(LiteralText(std::string(1, b) + "z"));
    const std::string sent = Sent();
    EXPECT_TRUE(sent == "z" || sent == std::string(1, b) + "z") << i;
    EXPECT_EQ(X(), static_cast<int>(sent.size()) + 1) << i;
    EXPECT_EQ(CharAt(static_cast<int>(sent.size()), 1), 'z') << i;
    EXPECT_TRUE(AvatarLayerIdle() && InterpreterPassesPlainText() && RendererWritesPlainText())
        << i;
  }
}

TEST(TypedText, TakesPrintableCharactersButTheBacktick) {
  for (int i = 0; i < 256; ++i) {
    const bool want = i >= 0x20 && i != '`';
    EXPECT_EQ(TypedText(static_cast<std::uint8_t>(i)), want) << i;
  }
}

}  // namespace
}  // namespace vorn::test
