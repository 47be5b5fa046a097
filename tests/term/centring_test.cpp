#include <gtest/gtest.h>

#include "term/code_interpreter.h"
#include "term/info_codes.h"
#include "term/pipeline_fixture.h"

namespace vorn::test {
namespace {

class CentringTest : public PipelineTest {
 protected:
  // The column where the first visible character of a centred write lands.
  static int StartColumn(int row) {
    for (int c = 1; c <= 80; ++c) {
      const std::uint8_t ch = CharAt(c, row);
      if (ch != 0 && ch != ' ') return c;
    }
    return 0;
  }
};

struct CentreCase {
  std::string text;
  int column;  // where the text starts on the row
};

TEST_F(CentringTest, CentresTheFirstLineOfTheChunk) {
  const CentreCase cases[] = {
      {"`C:Hello", 39},                        // L = 5: 41 - 2
      {"`c:Hello", 39},
      {"`C:Hello!", 38},                       // L = 6
      {"`C:`f14:Hel`x+0:lo", 39},              // codes count as nothing
      {"`C:He``llo", 38},                      // a doubled backtick shows one
      {"`C:``Hello", 38},
      {"`C:`Hello", 38},                       // no code: shown as typed
      {"`C:Hel\x07lo\x1a", 39},                // bell and end mark show nothing
      {"`C:Hello\r\nand a much longer second line", 39},
      {"`C:" + std::string(80, 'x'), 1},       // L = 80: 41 - 40
      {"`C:" + std::string(81, 'x'), 1},       // above 80: column 1
      {"`C:" + std::string(79, 'x'), 2},
      {"`C:", 0},
  };
  for (const CentreCase& c : cases) {
    ConsoleClrScr();
    ConsoleGotoXY(1, 7);
    OutWrite(c.text);
    EXPECT_EQ(StartColumn(7), c.column) << c.text;
  }
}

TEST_F(CentringTest, KeepsTheRowAndTellsTheCaller) {
  ConsoleGotoXY(70, 12);
  OutWrite("`C:Hello");
  EXPECT_EQ(Sent(), "\x1b[31DHello");
  EXPECT_EQ(Y(), 12);
  EXPECT_EQ(X(), 44);
}

TEST_F(CentringTest, OnlyAChunkThatStartsWithTheCodeIsCentred) {
  ConsoleGotoXY(1, 3);
  OutWrite("ab`C:Hello");
  EXPECT_EQ(Row(3), "abHello");
  // The device hands over 128 bytes at a time: a centre code that starts
  // the second chunk of a long write centres, one cut by the chunk's end
  // does not.
  ConsoleGotoXY(1, 5);
  OutWrite(std::string(128, '.') + "`C:Hi");
  EXPECT_EQ(Row(6), std::string(39, '.') + "Hi" + std::string(7, '.'));
  ConsoleClrScr();
  ConsoleGotoXY(1, 5);
  OutWrite(std::string(126, '.') + "`C:Hi");
  EXPECT_EQ(Row(6), std::string(46, '.') + "Hi");
}

TEST_F(CentringTest, GatheringInformationCodesAreMeasuredWithoutGathering) {
  // A colour (two characters) and a display file name (up to the bar) show
  // no text; the interpreter afterwards still gathers them itself.
  ConsoleGotoXY(1, 9);
  OutWrite("`C:\x0b[1FHello");
  EXPECT_EQ(StartColumn(9), 39);
  EXPECT_EQ(CurrentAttribute(), 0x1F);
  EXPECT_EQ(Row(9), std::string(38, ' ') + "Hello");
}

TEST_F(CentringTest, InformationCodesCountAsTheTextTheyInsert) {
  door.exitinfo.set_user_name("JOHN SMITH");
  ConsoleGotoXY(1, 2);
  OutWrite("`C:\x06" "A");  // 10 characters
  EXPECT_EQ(Row(2), std::string(35, ' ') + "JOHN SMITH");
  // A language text by number: text 117 is "ON " (3) before "Hello" (5).
  ConsoleGotoXY(1, 3);
  OutWrite("`C:\x0b]117Hello");
  EXPECT_EQ(Row(3), std::string(36, ' ') + "ON Hello");
  EXPECT_EQ(StartColumn(3), 37);
}

TEST_F(CentringTest, ACommandInTextIsNotMeasured) {
  door.host_config.set_text_dos_commands(true);
  ConsoleGotoXY(1, 4);
  // The command is not run here: the bar never comes in this chunk.
  OutWrite("`C:Hello\x18prog args");
  EXPECT_EQ(StartColumn(4), 39);
  ResetCodeInterpreter();
}

}  // namespace
}  // namespace vorn::test
