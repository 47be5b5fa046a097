/*
 * Draws the pages of the status bar and reads screen rows 24 and 25 back as text and attributes.
 * SetUp fills the caller's record with known values; a test changes the few it is about, calls
 * ShowStatusPage and compares whole rows built with Cells. Pages 1 to 10 are drawn when they are
 * not yet on display, while 11 to 20 redraw the same pages regardless, which is why tests that
 * draw a page twice add 10. Further tests cover the age worked out from the birth date and
 * WriteToScreen, which puts text straight into screen cells.
 */
#include "input/status_line.h"

#include <gtest/gtest.h>

#include "console/console.h"
#include "door/startup.h"
#include "input/status_fixture.h"
#include "link/fossil.h"
#include "rafiles/language.h"
#include "support/door_state.h"
#include "term/text_device.h"

namespace vorn::test {
namespace {

class StatusLineTest : public StatusFixture {
 protected:
  void SetUp() override {
    StatusFixture::SetUp();
    ExitInfoRecord& r = door.exitinfo;
    r.set_user_name("JOHN SMITH");
    r.set_user_location("LONDON");
    r.set_baud_rate(2400);
    r.set_error_free_connect(true);
    door.modem_config.set_error_free_suffix("ARQ");
    door.node_number = 2;
    r.set_security_level(100);
    r.set_time_left(30);
    door.ansi_enabled = true;
    door.avatar_enabled = true;
    r.set_voice_phone("555-1234");
    r.set_data_phone("555-9876");
    r.set_last_call_time("14:05");
    r.set_last_call_date("03-07-95");
    r.set_first_call_date("01-15-93");
    r.set_times_called(42);
    r.set_birth_date("12-31-70");
    r.set_upload_kb(1234);
    r.set_upload_count(5);
    r.set_download_kb(6789);
    r.set_download_count(10);
    r.set_user_flags_a(5);
    // Flag bits are shown lowest first: 5 has bits 0 and 2 and becomes X-X-----, 0x80 has the
    // highest bit alone and becomes -------X.
    r.set_user_flags_b(0);
    r.set_user_flags_c(0x80);
    r.set_user_flags_d(0xFF);
    r.set_last_caller_name("JANE DOE");
    r.set_total_system_calls(12345);
    r.set_event_status(1);
    r.set_event_start_time("03:00");
    r.set_event_errorlevel(99);
    // The blanks at both ends are there to be trimmed; page 4 must show "Nice guy" directly after
    // its label.
    r.set_user_comment("  Nice guy  ");
    r.set_msgs_posted(17);
    r.set_high_msg_read(1234);
    r.set_user_group(3);
    r.set_netmail_credit(500);
    r.set_user_handle("JOHNNY");
    LanguageForTests().language_record.set_name("English");
    // The date is the caller's birthday, 31 December, so page 2 must already count the year: 1994
    // - 1970 = 24.
    fake.clock.SetDate(1994, 12, 31);
    fake.clock.SetTime(14, 30);
  }

  // Compares all 80 columns of both rows, so a stray cell between the labels fails too. It expects
  // one attribute throughout and does not suit a bar with the chat label on it.
  void ExpectBar(const std::string& a, const std::string& b) {
    EXPECT_EQ(RowText(24), a);
    EXPECT_EQ(RowText(25), b);
    EXPECT_EQ(RowAttrs(24), AttrsWith(kStatusAttr));
    EXPECT_EQ(RowAttrs(25), AttrsWith(kStatusAttr));
  }
};

TEST_F(StatusLineTest, PageOneShowsCallerSpeedPagingLineAndTerminal) {
  ShowStatusPage(1);
  ExpectBar(Cells({{1, "JOHN SMITH of LONDON at 2400/ARQ bps"}, {59, "[PAGE ON]"}, {70, "[Line: 2]"}}),
            Cells({{1, "Security: 100   Time: 30 mins "}, {44, "[ANSI]"}, {51, "[AVT]"}, {70, "[F9]=Help"}}));
  // Drawing a page also stores its number in the caller's record, where the next call looks to see
  // whether the page is already up.
  EXPECT_EQ(door.exitinfo.status_line_page(), 1);
}

TEST_F(StatusLineTest, PageOneSpeedAndSuffixForms) {
  struct Case {
    bool error_free;
    const char* suffix;
    const char* line;
  };
  const Case cases[] = {
      {true, "/ARQ", "JOHN SMITH of LONDON at 2400/ARQ bps"},
      {true, "ARQ", "JOHN SMITH of LONDON at 2400/ARQ bps"},
      {false, "ARQ", "JOHN SMITH of LONDON at 2400 bps"},
  };
  for (const Case& c : cases) {
    // With page 1 still recorded as shown, the call below would draw nothing and the row would
    // keep the previous case's text. A slash is put before the suffix unless it brings its own, so
    // "ARQ" and "/ARQ" look alike.
    door.exitinfo.set_status_line_page(0);
    door.exitinfo.set_error_free_connect(c.error_free);
    door.modem_config.set_error_free_suffix(c.suffix);
    ShowStatusPage(1);
    EXPECT_EQ(RowText(24), Cells({{1, c.line}, {59, "[PAGE ON]"}, {70, "[Line: 2]"}})) << c.suffix;
  }
}

TEST_F(StatusLineTest, PageOneEmsiAndPagingLabels) {
  door.exitinfo.set_emsi_session(true);
  door.exitinfo.set_error_free_connect(false);
  // The paging state comes from the file that SetPaging writes: 3 shows as [PAGE ON], 2 as [PAGE
  // OFF].
  SetPaging(2);
  ShowStatusPage(1);
  EXPECT_EQ(RowText(24), Cells({{1, "JOHN SMITH of LONDON at 2400 bps"}, {52, "[EMSI]"},
                                {59, "[PAGE OFF]"}, {70, "[Line: 2]"}}));
}

TEST_F(StatusLineTest, PageOneLongTextIsCutBeforeTheLabels) {
  const std::string name(35, 'N');
  const std::string town(25, 'T');
  door.exitinfo.set_user_name(name);
  door.exitinfo.set_user_location(town);
  door.node_number = 123;
  // 35 + 4 + 25 + 16 = 80 characters, enough to run under the labels. The text is cut to end one
  // blank before the first label: at column 57 before [PAGE ON], at 50 when [EMSI] stands at 52.
  const std::string text = name + " of " + town + " at 2400/ARQ bps";

  ShowStatusPage(1);
  EXPECT_EQ(RowText(24), Cells({{1, text.substr(0, 57)}, {59, "[PAGE ON]"}, {70, "[Line:123]"}}));

  door.exitinfo.set_emsi_session(true);
  ShowStatusPage(11);
  EXPECT_EQ(RowText(24), Cells({{1, text.substr(0, 50)}, {52, "[EMSI]"}, {59, "[PAGE ON]"},
                                {70, "[Line:123]"}}));
}

// RIP takes the place of both [ANSI] and [AVT], even with those two enabled, while [AVT] keeps its
// column when [ANSI] is missing.
TEST_F(StatusLineTest, PageOneFlagsOfLineB) {
  struct Case {
    bool sysop_next, rip, ansi, avatar;
    std::string line;
  };
  const Case cases[] = {
      {true, true, true, true,
       Cells({{1, "Security: 100   Time: 30 mins "}, {39, "[SN]"}, {44, "[RIP]"}, {70, "[F9]=Help"}})},
      {false, false, false, true,
       Cells({{1, "Security: 100   Time: 30 mins "}, {51, "[AVT]"}, {70, "[F9]=Help"}})},
      {false, false, false, false, Cells({{1, "Security: 100   Time: 30 mins "}, {70, "[F9]=Help"}})},
  };
  for (const Case& c : cases) {
    door.exitinfo.set_sysop_next(c.sysop_next);
    door.exitinfo.set_rip_mode(c.rip);
    door.ansi_enabled = c.ansi;
    door.avatar_enabled = c.avatar;
    ShowStatusPage(11);
    EXPECT_EQ(RowText(25), c.line);
  }
}

TEST_F(StatusLineTest, WantsChatLabelBlinksInTheChatColours) {
  door.exitinfo.set_wants_chat(true);
  // A colour unlike those of the bar, so that a failure to restore it after drawing would show.
  // The label's 0xCE is foreground 14, background 4 and the blink bit: 14 + 64 + 128.
  ConsoleSetTextAttr(0x07);
  ShowStatusPage(1);
  EXPECT_EQ(RowText(25), Cells({{1, "Security: 100   Time: 30 mins "}, {44, "[ANSI]"}, {51, "[AVT]"},
                                {57, "[WANTS CHAT]"}, {70, "[F9]=Help"}}));
  EXPECT_EQ(RowAttrs(25), AttrsWith(kStatusAttr, 57, 68, kChatAttr));
  EXPECT_EQ(ConsoleTextAttr(), 0x07);  // the caller's colour is back
}

// Dates are stored as month-day-year and shown as day, month name and year, so 03-07-95 reads
// 07-Mar-95.
TEST_F(StatusLineTest, PageTwoCallerDetailsAndAge) {
  ShowStatusPage(2);
  ExpectBar(Cells({{1, "Voice#: 555-1234"}, {23, "Last Call    : 14:05 on 07-Mar-95  First Call : 15-Jan-93"}}),
            Cells({{1, "Data #: 555-9876"}, {23, "Times Called : 42"}, {48, "Age : 24"},
                   {59, "Birthdate : 31-Dec-70"}}));
}

TEST_F(StatusLineTest, PageTwoLongPhoneNumbersPushOnUpToColumn29) {
  // The number fills columns 1 to 23, so "Last Call" starts at 24 with no blank between, instead
  // of at its usual 23.
  door.exitinfo.set_voice_phone("+44-20-7946-000");  // 8 + 15 = 23 characters
  ShowStatusPage(2);
  EXPECT_EQ(RowText(24).substr(0, 30), "Voice#: +44-20-7946-000Last Ca");
}

TEST_F(StatusLineTest, PageThreeTransfersAndFlags) {
  ShowStatusPage(3);
  ExpectBar(Cells({{1, "UpLoads: 1234k, 5 files"}, {33, "Downloads: 6789k, 10 files"}}),
            Cells({{1, "Flags: (A):X-X-----  (B):--------  (C):-------X  (D):XXXXXXXX"}}));
}

TEST_F(StatusLineTest, PageThreeLongCountsPushDownloadsRight) {
  // The upload text takes 38 columns and runs past column 33, where Downloads normally starts;
  // Downloads then follows directly at column 39.
  door.exitinfo.set_upload_kb(2000000000);
  door.exitinfo.set_upload_count(1000000000);
  door.exitinfo.set_download_count(-7);  // negative numbers show as 0
  ShowStatusPage(3);
  EXPECT_EQ(RowText(24), Cells({{1, "UpLoads: 2000000000k, 1000000000 filesDownloads: 6789k, 0 files"}}));
}

TEST_F(StatusLineTest, PageFourSystemEventAndComment) {
  ShowStatusPage(4);
  ExpectBar(Cells({{1, "Last Caller: JANE DOE    Total System Calls : 12345"}, {68, "[Time:14:30]"}}),
            Cells({{1, "Next Event: 03:00, errlvl: 99, Com: Nice guy"}}));

  // With the event status at 0 the start time 03:00 and errorlevel 99 are still in the record but
  // must not show. A comment of blanks drops the "Com:" label as well.
  door.exitinfo.set_event_status(0);
  door.exitinfo.set_user_comment("   ");
  ShowStatusPage(14);
  EXPECT_EQ(RowText(25), Cells({{1, "Next Event: none, errlvl: 0"}}));
}

TEST_F(StatusLineTest, PageFourLongNamePushesTheClockOffTheBar) {
  door.exitinfo.set_last_caller_name(std::string(30, 'L'));
  ShowStatusPage(4);
  // 13 + 30 + 25 + 5 = 73 columns, then "[Time:" cut at column 80.
  EXPECT_EQ(RowText(24), "Last Caller: " + std::string(30, 'L') + "    Total System Calls : 12345[Time:1");
}

TEST_F(StatusLineTest, PageFiveMessagesLanguageAndHandle) {
  door.exitinfo.set_netmail_credit(-5);
  ShowStatusPage(5);
  ExpectBar(Cells({{1, "Msgs posted    : 17"}, {30, "Highread : 1234"}, {59, "English"}, {68, "Group : 3"}}),
            Cells({{1, "Netmail credit : 0"}, {30, "Handle   : JOHNNY"}}));
}

// The name is set against its right edge: "English" takes columns 59 to 65, while the ten letters
// of "Nederlands" start at 56.
TEST_F(StatusLineTest, PageFiveLanguageNameEndsAtColumn65) {
  LanguageForTests().language_record.set_name("Nederlands");
  ShowStatusPage(5);
  EXPECT_EQ(RowText(24).substr(55, 10), "Nederlands");
}

TEST_F(StatusLineTest, PageSixShowsTheEmsiDetails) {
  door.exitinfo.set_emsi_session(true);
  door.exitinfo.set_emsi_software("Terminate,5.00");
  door.exitinfo.set_emsi_requests("CHT,TGLCHT");
  door.exitinfo.set_emsi_capabilities("ASCII8,ANSI,AVT0");
  ShowStatusPage(6);
  ExpectBar(Cells({{1, "EMSI software : Terminate,5.00"}, {59, "Session : EMSI"}}),
            Cells({{1, "Requests : CHT,TGLCHT"}, {41, "Caps : ASCII8,ANSI,AVT0"}}));

  // The software name stays in the record; the session field follows the flag alone. Page 16 is
  // needed because page 6 is already on display.
  door.exitinfo.set_emsi_session(false);
  ShowStatusPage(16);
  EXPECT_EQ(RowText(24).substr(58, 14), "Session : none");
}

TEST_F(StatusLineTest, PageSevenShowsTheLink) {
  door.local_mode = false;
  // Two ways of counting the same port: page 7 shows com_port 1 as COM1 and the port given to
  // SetComPort as fossil port 0.
  door.com_port = 1;
  SetComPort(0);
  InitFossil();
  ::setenv("VORN_COM1", "listen:127.0.0.1:2323", 1);
  // The variable is read while the page is drawn, so it has to be set around this call. It is
  // removed right after, to keep it from later tests in the same process.
  ShowStatusPage(7);
  ::unsetenv("VORN_COM1");
  ExpectBar(Cells({{1, "Call : remote"}, {17, "Port : COM1"}, {33, "Fossil port : 0"},
                   {54, "Carrier : yes"}, {68, "Baud : 2400"}}),
            Cells({{1, "Charset : CP437"}, {19, "Line : VORN_COM1=listen:127.0.0.1:2323 (open)"}}));

  fake.line.carrier = false;
  ShowStatusPage(17);
  EXPECT_EQ(RowText(24).substr(53, 12), "Carrier : no");
}

TEST_F(StatusLineTest, PageSevenShowsACallerOnAUtf8Terminal) {
  door.local_mode = false;
  door.avatar_enabled = false;
  door.com_port = 1;
  // The setting is in place before the port is opened. The 18 columns compared reach up to the
  // Line field at 19, so leftovers of a longer charset name would be noticed.
  fake.charset_setting = CharsetSetting::kUtf8;
  SetComPort(0);
  InitFossil();
  ShowStatusPage(7);
  EXPECT_EQ(RowText(25).substr(0, 18), "Charset : UTF-8   ");
}

// With no line in use the fields still keep their columns and say none, n/a or local; the zero
// baud rate must not appear as a number.
TEST_F(StatusLineTest, PageSevenInALocalCall) {
  door.local_mode = true;
  door.exitinfo.set_baud_rate(0);
  ShowStatusPage(7);
  ExpectBar(Cells({{1, "Call : local"}, {17, "Port : none"}, {33, "Fossil port : none"},
                   {54, "Carrier : n/a"}, {68, "Baud : local"}}),
            Cells({{1, "Charset : CP437"}, {19, "Line : no port (not open)"}}));
}

TEST_F(StatusLineTest, PagesEightAndNine) {
  ShowStatusPage(8);
  ExpectBar(std::string(80, ' '), std::string(80, ' '));

  ShowStatusPage(9);
  // In code page 437 the bytes 0x18 and 0x19 are the up and down arrows, the keys that add and
  // take away time. The length check guards the literal itself: 79 characters fit the row with one
  // blank to spare.
  const std::string help_b = std::string("     [S]ecurity [O]verride Paging  ") + '\x18' + "-Inc Time " +
                             '\x19' + "-Dec Time  [F1]-[F7]=Extra Stats";
  ASSERT_EQ(help_b.size(), 79u);
  ExpectBar(Cells({{1, "ALT: [C]hat [E]dit [J]Dos shell [H]angup [L]ockOut [N]extOn [Q]uit to BBS"}}),
            Cells({{1, help_b}}));
}

TEST_F(StatusLineTest, ShownPageIsNotRedrawnButAForcedRedrawIs) {
  ShowStatusPage(1);
  ConsoleForTests().screen.Char(23, 0) = 'X';
  ShowStatusPage(1);
  EXPECT_EQ(Console().screen.Char(23, 0), 'X');
  ShowStatusPage(11);
  // The J of JOHN SMITH is back over the X, which shows that the row was drawn anew.
  EXPECT_EQ(Console().screen.Char(23, 0), 'J');
}

TEST_F(StatusLineTest, PageNumbersOutsideTheRangesDoNothing) {
  ShowStatusPage(3);
  const ScreenBuffer before = Console().screen;
  // The values lie just outside 1 to 20 on both sides, with 255 as the largest number a byte
  // holds. Neither the stored page nor the screen may change.
  for (int p : {0, 21, 255}) {
    ShowStatusPage(p);
    EXPECT_EQ(door.exitinfo.status_line_page(), 3) << p;
  }
  EXPECT_TRUE(Console().screen == before);
}

TEST_F(StatusLineTest, AStoredPageAboveTenMakesForcedRedrawsDoNothing) {
  door.exitinfo.set_status_line_page(250);
  const ScreenBuffer before = Console().screen;
  // 250 + 10 is 260, beyond 20, and is ignored. Cut down to a byte it would be 4, and a redraw
  // would switch pages.
  ShowStatusPage(door.exitinfo.status_line_page() + 10);
  EXPECT_EQ(door.exitinfo.status_line_page(), 250);
  EXPECT_TRUE(Console().screen == before);
  ShowStatusPage(13);  // a function key still selects a page
  EXPECT_EQ(door.exitinfo.status_line_page(), 3);
}

// While a page is up the window ends at row 23, which keeps ordinary output off the bar. Page 10
// blanks both rows in plain 0x07 and gives the window all 25 rows.
TEST_F(StatusLineTest, PageTenBlanksTheBarAndFreesTheWindow) {
  ShowStatusPage(1);
  EXPECT_EQ(Console().win_bottom, 23);
  ShowStatusPage(10);
  EXPECT_EQ(RowText(24), std::string(80, ' '));
  EXPECT_EQ(RowText(25), std::string(80, ' '));
  EXPECT_EQ(RowAttrs(24), AttrsWith(0x07));
  EXPECT_EQ(RowAttrs(25), AttrsWith(0x07));
  EXPECT_EQ(Console().win_top, 1);
  EXPECT_EQ(Console().win_bottom, 25);
  EXPECT_EQ(door.exitinfo.status_line_page(), 10);
}

TEST_F(StatusLineTest, ForcedPageTenWhileHiddenKeepsRowsButSetsWholeWindow) {
  ShowStatusPage(10);
  // With the bar hidden, rows 24 and 25 belong to ordinary output, so a forced page 10 must not
  // blank them. It still sets the window back to the full screen, which is why the window is
  // shrunk first.
  ConsoleForTests().screen.Char(23, 5) = 'Q';
  ConsoleForTests().screen.Attr(24, 5) = 0x4F;
  ConsoleWindow(1, 1, 80, 23);
  ShowStatusPage(20);
  EXPECT_EQ(Console().screen.Char(23, 5), 'Q');
  EXPECT_EQ(Console().screen.Attr(24, 5), 0x4F);
  EXPECT_EQ(Console().win_bottom, 25);
}

TEST_F(StatusLineTest, CursorIsPulledUpToRow23AndKeepsItsColumn) {
  // Row 25 is about to become part of the bar, so the cursor has to move up to the last free row.
  // A cursor at row 12 is out of the way and stays put, also when the bar goes.
  ConsoleGotoXY(17, 25);
  ShowStatusPage(1);
  EXPECT_EQ(ConsoleWhereX(), 17);
  EXPECT_EQ(ConsoleWhereY(), 23);
  EXPECT_EQ(Console().win_bottom, 23);

  ConsoleGotoXY(4, 12);
  ShowStatusPage(12);
  EXPECT_EQ(ConsoleWhereX(), 4);
  EXPECT_EQ(ConsoleWhereY(), 12);

  ShowStatusPage(10);
  EXPECT_EQ(ConsoleWhereX(), 4);
  EXPECT_EQ(ConsoleWhereY(), 12);
}

TEST_F(StatusLineTest, NothingOfTheBarReachesTheCaller) {
  door.local_mode = false;
  door.com_port = 1;
  SetComPort(0);
  InitFossil();
  BindDoorDevice();
  // Forced numbers make sure that ten pages are really drawn, including the blank one at 20, with
  // the caller's line open and bound.
  for (int p = 11; p <= 20; ++p) ShowStatusPage(p);
  EXPECT_EQ(fake.line.from_door, "");
}

// The age is the difference in years, less one while the birthday is still to come: 12-31-70 gives
// 23 on 30 December 1994 and 24 a day later. An unreadable or impossible date gives 0, and the
// result never falls below 0.
TEST_F(StatusLineTest, CallerAgeFromTheBirthDate) {
  struct Case {
    const char* birth;
    int year, month, day;
    int age;
  };
  const Case cases[] = {
      {"12-31-70", 1994, 12, 30, 23},
      {"12-31-70", 1994, 12, 31, 24},
      {"12-31-70", 1995, 1, 1, 24},
      {"06-15-80", 1994, 7, 1, 14},
      {"06-15-80", 1994, 6, 14, 13},
      {"13-01-70", 1994, 12, 31, 0},  // no month 13
      {"00-01-70", 1994, 12, 31, 0},
      {"01-32-70", 1994, 12, 31, 0},
      {"01-01-94", 1994, 12, 31, 0},  // born this year
      // Two digits of the year: up to this year's they are this century's,
      // above it the century before.
      {"12-31-70", 2026, 12, 31, 56},
      {"12-31-70", 2026, 12, 30, 55},
      {"05-20-01", 2026, 6, 1, 25},
      {"05-20-26", 2026, 6, 1, 0},
      {"07-20-26", 2026, 6, 1, 0},   // born this year, the birthday to come
      {"05-20-27", 2026, 6, 1, 99},  // 1927
      {"12-31-99", 2000, 1, 1, 0},   // 1999, one day old
      {"", 1994, 12, 31, 0},
      {"xx-yy-zz", 1994, 12, 31, 0},
  };
  for (const Case& c : cases) {
    door.exitinfo.set_birth_date(c.birth);
    fake.clock.SetDate(c.year, c.month, c.day);
    EXPECT_EQ(CallerAge(), c.age) << c.birth << " on " << c.year << "-" << c.month << "-" << c.day;
  }
}

// Needs neither host colours nor a scratch directory, so it builds on DoorTest directly.
class WriteToScreenTest : public DoorTest {};

TEST_F(WriteToScreenTest, WriteToScreenPlacesCellsInTextAttr) {
  ConsoleState& con = ConsoleForTests();
  con.text_attr = 0x1E;
  con.cur_col = 3;
  con.cur_row = 4;
  const ScreenBuffer before = con.screen;
  con.dirty = false;
  // WriteToScreen takes the column first, then the row, both from 0, while Char and Attr take the
  // row first. The cursor must stay where it was, as the text goes past it into the cells.
  WriteToScreen(10, 2, "Hi!");
  EXPECT_TRUE(con.dirty);
  EXPECT_EQ(con.cur_col, 3);
  EXPECT_EQ(con.cur_row, 4);
  // The expected screen starts as a copy of the old one, so a change to a cell outside the three
  // written fails the comparison.
  ScreenBuffer expect = before;
  for (int i = 0; i < 3; ++i) {
    expect.Char(2, 10 + i) = static_cast<std::uint8_t>("Hi!"[i]);
    expect.Attr(2, 10 + i) = 0x1E;
  }
  EXPECT_EQ(con.screen, expect);
}

TEST_F(WriteToScreenTest, WriteToScreenCutsAtColumn79) {
  ConsoleState& con = ConsoleForTests();
  con.text_attr = 0x07;
  const ScreenBuffer before = con.screen;
  // Columns 75 to 79 hold the first five digits; the other five are dropped.
  WriteToScreen(75, 24, "0123456789");
  ScreenBuffer expect = before;
  for (int i = 0; i < 5; ++i) {
    expect.Char(24, 75 + i) = static_cast<std::uint8_t>('0' + i);
    expect.Attr(24, 75 + i) = 0x07;
  }
  EXPECT_EQ(con.screen, expect);  // nothing wrapped onto another row
}

TEST_F(WriteToScreenTest, WriteToScreenAtMost80Characters) {
  ConsoleState& con = ConsoleForTests();
  con.text_attr = 0x4F;
  const ScreenBuffer before = con.screen;
  WriteToScreen(0, 3, std::string(100, 'Z'));
  for (int c = 0; c < 80; ++c) {
    EXPECT_EQ(con.screen.Char(3, c), 'Z');
    EXPECT_EQ(con.screen.Attr(3, c), 0x4F);
  }
  for (int r = 0; r < 25; ++r) {
    if (r == 3) continue;
    for (int c = 0; c < 80; ++c) EXPECT_EQ(con.screen.Char(r, c), before.Char(r, c));
  }
}

TEST_F(WriteToScreenTest, WriteToScreenOffTheRightEdgeWritesNothing) {
  ConsoleState& con = ConsoleForTests();
  const ScreenBuffer before = con.screen;
  // Cleared so that the last check can tell a call that wrote nothing from one that wrote the same
  // cells again. Columns off either side are passed over quietly.
  con.dirty = false;
  WriteToScreen(80, 0, "x");
  WriteToScreen(-1, 0, "x");
  EXPECT_EQ(con.screen, before);
  EXPECT_FALSE(con.dirty);
}

TEST_F(WriteToScreenTest, WriteToScreenRowAbove24IsRunError255) {
  // Rows are treated more strictly than columns: one outside 0 to 24, on either side, ends the
  // program with run error 255.
  for (int row : {25, 200, -1}) {
    auto ending = EndingOf([&] { WriteToScreen(0, row, "x"); });
    ASSERT_TRUE(ending.has_value()) << row;
    EXPECT_EQ(ending->error_number, 255);
  }
}

}  // namespace
}  // namespace vorn::test
