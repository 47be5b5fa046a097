// The ways real ANSI art made the sysop's screen differ from the caller's,
// one row each: a small fixture that shows the class, shown as a display
// file to a CP437 caller and to a UTF-8 caller. For every row the sysop's
// screen and cursor must be the caller's (libvterm, with what callers'
// terminals do where it differs from them: support/caller_screen.h), and
// the row's own check pins what was decided, apart from the emulator.
//
// | class (files of the Iniquity templates)            | decision                                   |
// |----------------------------------------------------|--------------------------------------------|
// | Ctrl-Z, then a SAUCE record (16 files)             | the text ends at the Ctrl-Z                |
// | control bytes drawn as PC pictures: 03h, 10h, 12h, | shown as the picture: a CP437 BBS terminal |
// |   16h, 1Eh, 1Fh (6 files)                          |   draws it, a UTF-8 caller is sent it      |
// | column 80, then CR LF (most files)                 | the wrap waits for the next character:     |
// | column 80, then a cursor move                      |   one row, and the move starts from        |
// |                                                    |   column 80 (xterm, VTE, PuTTY, libvterm)  |
// | the bottom right cell, then a colour change: the   | the window scrolls when the next character |
// |   row the scroll opens (drm-schm, welcome, ...)    |   comes, in the colour of that moment      |
// | column 80 at the bottom row, then LF alone         | LF ends the pending wrap (xterm; libvterm  |
// |   (welcome.ans has Unix line ends)                 |   keeps it, the adapter drops it)          |
// | 24-bit colour, ESC [ 1 ; r ; g ; b t (zv_iniq)     | ignored (SyncTERM alone shows it)          |
// | lines of 132 columns (3 files)                     | wrapped at column 80 on both screens       |
// | ESC [ ? 7 h, autowrap on (fseditor2): a private    | taken whole to its final byte, as every    |
// |   marker in a sequence                             |   terminal takes it, and nothing done (the |
// |                                                    |   sysop's screen showed "7h")              |
// | doubled backticks (drm-inq1, us-iniq)              | one backtick, on both screens: codes act   |
// |                                                    |   in display files                         |
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "console/console.h"
#include "support/caller_screen.h"
#include "support/temp_dir.h"
#include "support/test_name.h"
#include "term/display_file.h"
#include "term/pipeline_fixture.h"

namespace vorn::test {
namespace {

char Ch(int col, int row) { return static_cast<char>(Console().screen.Char(row - 1, col - 1)); }
std::uint8_t Attr(int col, int row) { return Console().screen.Attr(row - 1, col - 1); }

std::string Row(int row) {
  std::string text;
  for (int col = 1; col <= 80; ++col) text += Ch(col, row) == 0 ? ' ' : Ch(col, row);
  return text.erase(text.find_last_not_of(' ') + 1);
}

void ExpectCursor(int x, int y) {
  EXPECT_EQ(ConsoleWhereX(), x);
  EXPECT_EQ(ConsoleWhereY(), y);
}

const std::string k80(80, 'x');
// To the bottom row, column 1: 24 line ends from the top.
const std::string kToRow25(24, '\n');

struct ArtClass {
  const char* name;
  std::string file;
  void (*check)(const std::string& cp437_sent);
};

const ArtClass kClasses[] = {
    {"Ctrl-Z then a SAUCE record", "ART\x1a" "SAUCE00" "\x01\x01" "title",
     [](const std::string& sent) {
       EXPECT_EQ(Row(1), "ART");
       EXPECT_EQ(sent.find("SAUCE"), std::string::npos);
     }},
    {"control bytes drawn as PC pictures", ".\x16\x16. \x03\x10\x12\x1e\x1f" "\x16_",
     [](const std::string& sent) {
       EXPECT_EQ(Row(1), ".\x16\x16. \x03\x10\x12\x1e\x1f\x16_");
       EXPECT_NE(sent.find(".\x16\x16. \x03\x10\x12\x1e\x1f\x16_"), std::string::npos);
     }},
    {"column 80 then CR LF", k80 + "\r\ny",
     [](const std::string&) {
       EXPECT_EQ(Row(1), k80);
       EXPECT_EQ(Row(2), "y");
     }},
    {"column 80 then a cursor move", "\r\n" + k80 + "\x1b[Ay",
     [](const std::string&) {
       EXPECT_EQ(Ch(80, 1), 'y');
       EXPECT_EQ(Row(3), "");
       ExpectCursor(80, 1);
     }},
    {"the bottom right cell then a colour change", kToRow25 + "\x1b[45m" + k80 + "\x1b[40mz",
     [](const std::string&) {
       EXPECT_EQ(Row(24), k80);
       EXPECT_EQ(Attr(80, 24) & 0x70, 0x50);
       EXPECT_EQ(Row(25), "z");
       EXPECT_EQ(Attr(2, 25) & 0x70, 0x00) << "the row the scroll opened is black";
     }},
    {"column 80 at the bottom row then LF alone", kToRow25 + k80 + "\nz",
     [](const std::string&) {
       EXPECT_EQ(Row(24), k80);
       EXPECT_EQ(Ch(80, 25), 'z');
       EXPECT_EQ(Row(25).size(), 80u);
       ExpectCursor(80, 25);
     }},
    {"24-bit colour of PabloDraw", "\x1b[1;34m\x1b[1;255;0;0tA\x1b[0;0;0;255tB",
     [](const std::string&) {
       EXPECT_EQ(Row(1), "AB");
       EXPECT_EQ(Attr(1, 1), 0x09);
       EXPECT_EQ(Attr(2, 1), 0x09);
     }},
    {"a line of 132 columns", std::string(132, 'w') + "\r\nq",
     [](const std::string&) {
       EXPECT_EQ(Row(1), std::string(80, 'w'));
       EXPECT_EQ(Row(2), std::string(52, 'w'));
       EXPECT_EQ(Row(3), "q");
     }},
    {"a private marker: autowrap on", "\x1b[?7h" + k80 + "ab",
     [](const std::string&) {
       EXPECT_EQ(Row(1), k80);
       EXPECT_EQ(Row(2), "ab");
     }},
    {"doubled backticks", "`\"``\x1b[0m ``",
     [](const std::string& sent) {
       EXPECT_EQ(Row(1), "`\"` `");
       EXPECT_NE(sent.find("`\"`\x1b[0m `"), std::string::npos);
     }},
};

void PrintTo(const ArtClass& c, std::ostream* os) { *os << c.name; }

class ArtClassTest : public DoorTest, public ::testing::WithParamInterface<ArtClass> {
 protected:
  // Shows the fixture as a display file to an ANSI caller in the given set,
  // the screen cleared first as the bar clears it; answers what he got.
  std::string Show(bool utf8) {
    StartAnsiCall(fake, utf8);
    ClearScreen();
    tmp_.Write("art.ans", GetParam().file);
    EXPECT_EQ(ShowDisplayFile(tmp_.File("art.ans"), "", 0), kDisplayDone);
    return fake.line.from_door;
  }

  void ExpectSameScreens(const std::string& sent, bool utf8) {
    CallerScreen caller(utf8);
    caller.Receive(sent);
    EXPECT_EQ(FirstDifference(LocalScreen(), caller.Screen()), "")
        << (utf8 ? "UTF-8" : "CP437") << " caller\nsysop | caller\n"
        << SideBySide(LocalScreen(), caller.Screen());
    EXPECT_EQ(caller.Cursor().col + 1, ConsoleWhereX());
    EXPECT_EQ(caller.Cursor().row + 1, ConsoleWhereY());
  }

  TempDir tmp_;
};

TEST_P(ArtClassTest, BothScreensShowWhatWasDecided) {
  const std::string utf8_sent = Show(true);
  ExpectSameScreens(utf8_sent, true);
  const std::string cp437_sent = Show(false);
  ExpectSameScreens(cp437_sent, false);
  GetParam().check(cp437_sent);
}

INSTANTIATE_TEST_SUITE_P(Classes, ArtClassTest, ::testing::ValuesIn(kClasses),
                         [](const auto& info) { return TestName(info.param.name); });

}  // namespace
}  // namespace vorn::test
