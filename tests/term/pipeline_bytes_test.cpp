// The table of the bytes the output pipeline acts on, held against the stages
// themselves: every byte, given alone to a stage, does what its kind says, so
// a byte that a stage acts on and the table does not know (or the other way
// round) fails here.
#include <gtest/gtest.h>

#include <string>

#include "input/key_input.h"
#include "term/ansi_renderer.h"
#include "term/avatar_layer.h"
#include "term/code_interpreter.h"
#include "term/info_codes.h"
#include "term/pipeline.h"
#include "term/pipeline_bytes.h"
#include "term/pipeline_fixture.h"

namespace vorn::test {
namespace {

// The fixture's setup runs once per test, not once per byte, so each loop below has to clear what
// the byte before it left behind.
class PipelineBytesTest : public PipelineTest {};

TEST_F(PipelineBytesTest, TheInterpreterActsOnTheBytesTheTableGivesIt) {
  // Switched on because the kDosCommand case expects its byte to begin gathering a command.
  door.host_config.set_text_dos_commands(true);
  for (int i = 0; i < 256; ++i) {
    const auto b = static_cast<std::uint8_t>(i);
    const PipelineByte kind = PipelineByteKind(b);
    // A byte that opens a code leaves the interpreter gathering; without these resets the next
    // value would be taken as part of that code instead of being judged alone.
    ResetCodeInterpreter();
    ResetInfoCodes();
    Sent();
    // The key has to be queued before the call, since InterpretChar itself does the waiting; the
    // kWaitForEnter case then finds the queue empty.
    if (kind == PipelineByte::kWaitForEnter) fake.keyboard.Type("\r");
    const std::uint32_t ticks_before = fake.clock.Ticks();
    std::string out;
    // Called directly, not through OutWrite, so out holds what the interpreter passes on and
    // Sent() only what it sends to the caller itself.
    InterpretChar(b, out);
    switch (kind) {
      case PipelineByte::kText:
      case PipelineByte::kLineControl:
      case PipelineByte::kAvatarCommand:
      case PipelineByte::kEscape:
        EXPECT_EQ(out, std::string(1, static_cast<char>(b))) << i << " passes on";
        EXPECT_TRUE(InterpreterPassesPlainText()) << i;
        break;
      case PipelineByte::kCodeStart:
      case PipelineByte::kInfoCode:
        EXPECT_EQ(out, "") << i << " opens a code";
        EXPECT_FALSE(InterpreterPassesPlainText()) << i;
        break;
      case PipelineByte::kDosCommand:
        EXPECT_EQ(out, "") << i;
        EXPECT_TRUE(CodeInterpreter().gathering_command) << i;
        break;
      case PipelineByte::kWaitForEnter:
        EXPECT_EQ(out, "") << i;
        EXPECT_TRUE(fake.keyboard.keys.empty()) << i << " took the Enter it waited for";
        break;
      case PipelineByte::kWaitASecond:
        EXPECT_EQ(out, "") << i;
        // Measured from just before the call, so waits made for earlier bytes don't count.
        EXPECT_GE(fake.clock.Ticks() - ticks_before, 18u) << i << " waited";
        break;
      case PipelineByte::kBell:
        EXPECT_EQ(out, "") << i;
        EXPECT_EQ(Sent(), "\a") << i << " rings the caller's terminal";
        break;
      case PipelineByte::kEndOfFile:
        EXPECT_EQ(out, "") << i << " is dropped";
        EXPECT_TRUE(InterpreterPassesPlainText()) << i;
        break;
    }
    // The bell's own case has already read, and so cleared, what was sent.
    if (kind != PipelineByte::kBell) {
      EXPECT_EQ(Sent(), "") << i << " sends nothing by itself";
    }
    // What acts unseen shows nothing: the interpreter passes nothing on for it.
    if (ActsUnseen(b)) {
      EXPECT_EQ(out, "") << i;
    }
  }
}

// The fixture's terminal is ANSI here, yet the layer is still expected to gather the AVATAR
// command bytes.
TEST_F(PipelineBytesTest, TheAvatarLayerGathersItsCommandBytesAndPassesTheRest) {
  for (int i = 0; i < 256; ++i) {
    const auto b = static_cast<std::uint8_t>(i);
    ResetLocalScreen();
    std::string out;
    AvatarLayer(b, out);
    if (PipelineByteKind(b) == PipelineByte::kAvatarCommand) {
      EXPECT_EQ(out, "") << i;
    } else {
      EXPECT_EQ(out, std::string(1, static_cast<char>(b))) << i;
      EXPECT_TRUE(AvatarLayerIdle()) << i;
    }
  }
}

TEST_F(PipelineBytesTest, EveryBytePassedPlainReachesTheCallerAsItIsAndOpensNothing) {
  for (int i = 0; i < 256; ++i) {
    const auto b = static_cast<std::uint8_t>(i);
    if (!PassesPlain(b)) continue;
    ConsoleClrScr();
    Sent();
    // The letters on both sides show a byte that swallows or changes its neighbours: for 'A' the
    // caller must get exactly "xAy", and a code opened by the middle byte would hold back the "y".
    const std::string text = std::string("x") + static_cast<char>(b) + "y";
    OutWrite(text);
    EXPECT_EQ(Sent(), text) << i;
    // Matching output alone could miss a stage left part-way through a sequence, so all three are
    // asked whether they are back to plain text.
    EXPECT_TRUE(AvatarLayerIdle() && InterpreterPassesPlainText() && RendererWritesPlainText())
        << i;
  }
}

}  // namespace
}  // namespace vorn::test
