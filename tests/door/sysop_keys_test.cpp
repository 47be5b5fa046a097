/*
 * Checks the keys with which the sysop steers a running call: an extended key typed on the local
 * keyboard is picked up by PollInput, which runs the hook for its scan code. The hooks change the
 * caller's record, draw prompts over rows 24 and 25, run programs, send to the line or end the
 * door. The fixture prepares a started door with a known caller and limits, then a test makes the
 * call remote if needed, queues keys and polls. Results are read from the shared `door` state, the
 * local screen, the log and the fakes for line, keyboard, clock and program runner.
 */
#include "door/sysop_keys.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

#include "console/console.h"
#include "door/default_hooks.h"
#include "door/startup.h"
#include "input/key_input.h"
#include "input/monitor.h"
#include "input/status_fixture.h"
#include "input/status_line.h"
#include "link/fossil.h"
#include "rafiles/online.h"
#include "support/door_state.h"
#include "term/text_device.h"

namespace vorn::test {
namespace {

// Scan codes, which also index the hook table. Alt-F1 to Alt-F10 follow one another, so the key
// for command n is kAltF1 + n - 1. End has no hook; it serves as an answer at the paging prompt.
constexpr std::uint8_t kAltQ = 0x10, kAltO = 0x18, kAltS = 0x1F, kAltG = 0x22, kAltH = 0x23,
                       kAltJ = 0x24, kAltL = 0x26, kAltN = 0x31, kUp = 0x48, kDown = 0x50,
                       kEnd = 0x4F, kAltF1 = 0x68;

// The text a locked-out caller gets when the display files directory has no LOCKOUT file.
const std::string kLockOutText =
    "Sorry, but your access to this system has been suspended by the sysop.";

// One LIMITS.RA record: security level and daily minutes.
std::string LimitsRecord(std::uint16_t level, std::uint16_t minutes) {
  // Both numbers are stored low byte first: level 300 is 0x012C and becomes 0x2C, 0x01. The rest
  // of the 80 bytes stays zero.
  std::string r(80, '\0');
  r[0] = static_cast<char>(level & 0xFF);
  r[1] = static_cast<char>(level >> 8);
  r[2] = static_cast<char>(minutes & 0xFF);
  r[3] = static_cast<char>(minutes >> 8);
  return r;
}

// Starts each test in a local call with 30 minutes left, 10 used and security level 100. The times
// and levels expected below are worked out from these values.
class SysopKeysTest : public StatusFixture {
 protected:
  // The record, hooks and files are set before Local, because that call binds the device and gives
  // the monitor its first look at the call.
  void SetUp() override {
    StatusFixture::SetUp();
    door.door_started = true;
    InstallDefaultSysopKeys();
    ExitInfoRecord& r = door.exitinfo;
    r.set_user_name("JOHN SMITH");
    r.set_user_location("LONDON");
    r.set_security_level(100);
    r.set_time_left(30);
    r.set_minutes_used_today(10);
    r.set_screen_length(24);
    SetMinuteHook(&DefaultMinuteHook);
    SetIdleHook(&DefaultIdleHook);
    door.host_config.set_display_files_dir(dir.path() + "/");
    dir.Write("EXITINFO.BBS", std::string(kExitInfoSize, '\0'));  // as the host left it
    door.exitinfo_path = dir.File("EXITINFO.BBS");
    door.exitinfo_loaded = true;
    door.initial_dir = dir.path();
    door.node_number = 2;
    // Levels rise from record to record, and the last one not above the caller's level applies.
    // Level 75 takes the record for 50: 60 minutes less the 10 used leaves 50.
    dir.Write("LIMITS.RA", LimitsRecord(10, 30) + LimitsRecord(50, 60) + LimitsRecord(100, 90));
    Local();
  }

  // A local call, unless the test makes it remote.
  void Local() {
    door.local_mode = true;
    door.exitinfo.set_baud_rate(0);
    BindDoorDevice();
    MonitorCall();
  }

  void Remote() {
    door.local_mode = false;
    door.exitinfo.set_baud_rate(2400);
    // com_port counts from 1 and SetComPort from 0, so both lines mean COM1.
    door.com_port = 1;
    SetComPort(0);
    // The port must be chosen before it is opened, and opened before MonitorCall looks: a remote
    // call without a line has no carrier, and the monitor would end it.
    InitFossil();
    BindDoorDevice();
    MonitorCall();
  }

  // The sysop presses the extended key `scan`, then types `then` for its
  // prompt; one poll handles it.
  std::optional<DoorEnding> Press(std::uint8_t scan, const std::string& then = "") {
    // Key and answer are queued together because the hook reads its prompt from the same keyboard
    // within the one poll. If `then` does not finish the prompt, the test must supply the rest
    // through on_empty. The result is empty when the door goes on.
    fake.keyboard.TypeExtended(scan);
    fake.keyboard.Type(then);
    return EndingOf([] { PollInput(); });
  }

  // The whole local screen as text, row after row.
  static std::string ScreenText() {
    // Rows are joined without breaks, so a text that fills a row and continues on the next can
    // still be found. The result is 25 * 80 = 2000 characters.
    std::string s;
    for (int row = 1; row <= 25; ++row) s += RowText(row);
    return s;
  }
};

TEST_F(SysopKeysTest, DefaultHooksSitOnTheirKeys) {
  const std::set<int> keys = {kAltQ, kAltO, kAltS, kAltG, kAltH, kAltJ, kAltL, kAltN, kUp, kDown,
                              0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x70, 0x71};
  // Goes through the whole table, so a hook on a key that should have none fails as surely as a
  // missing one.
  for (int sc = 0; sc < kKeyHookCount; ++sc) {
    EXPECT_EQ(KeyHook(sc) != nullptr, keys.count(sc) == 1) << "scan " << sc;
  }
  EXPECT_EQ(KeyHook(kAltQ), &SysopQuit);
  EXPECT_EQ(KeyHook(kAltO), &SysopPagingOptions);
  EXPECT_EQ(KeyHook(kAltS), &SysopChangeSecurity);
  EXPECT_EQ(KeyHook(kAltG), &SysopLineNoise);
  EXPECT_EQ(KeyHook(kAltH), &SysopHangUp);
  EXPECT_EQ(KeyHook(kAltJ), &SysopDosShell);
  EXPECT_EQ(KeyHook(kAltL), &SysopLockOut);
  EXPECT_EQ(KeyHook(kAltN), &SysopToggleNext);
  EXPECT_EQ(KeyHook(kUp), &SysopMoreTime);
  EXPECT_EQ(KeyHook(kDown), &SysopLessTime);
}

TEST_F(SysopKeysTest, AltQEndsTheDoor) {
  Remote();
  const auto ending = Press(kAltQ);
  ASSERT_TRUE(ending.has_value());
  EXPECT_EQ(ending->exit_code, 0);
  // The line's DTR signal stays up: quitting the door does not hang up on the caller, unlike Alt-H
  // and Alt-L in a remote call.
  EXPECT_TRUE(fake.line.dtr);
}

TEST_F(SysopKeysTest, AltSTypesANewSecurityLevel) {
  struct Case {
    std::uint16_t before;
    std::string keys;
    std::uint16_t level;
    std::uint16_t time_left;
  };
  // The prompt starts with the old level, and the first digit typed replaces it. Each further
  // digit multiplies by 10 and adds, and backspace divides by 10, so 123 becomes 12, then 1. A
  // digit that would pass 65535 is dropped: 6553 takes a 5 but not a 6.
  const Case cases[] = {
      {100, "75\r", 75, 50},       // the limits of level 50: 60 minutes, 10 used
      {100, "\r", 100, 80},        // the same level again, its limits applied
      {123, "\b\b\r", 1, 1},       // 123 div 100; no record up to level 1: one minute
      {100, "999999\r", 9999, 80}, // the sixth 9 would pass 65535
      {100, "65535\r", 65535, 80},
      {100, "65536\r", 6553, 80},
      {100, "7x,5\r", 75, 50},     // other keys are ignored
      {100, "7\b5\r", 5, 1},
      {100, "75\x1b", 100, 30},    // ESC changes nothing
  };
  for (const Case& c : cases) {
    // Level and time are put back for each row, since an accepted answer changes both; the 10 used
    // minutes stay untouched throughout.
    door.exitinfo.set_security_level(c.before);
    door.exitinfo.set_time_left(30);
    EXPECT_FALSE(Press(kAltS, c.keys).has_value());
    EXPECT_EQ(door.exitinfo.security_level(), c.level) << c.keys;
    EXPECT_EQ(door.exitinfo.time_left(), c.time_left) << c.keys;
    // The prompt must also take the keys it ignores, or they would reach the door as input
    // afterwards.
    EXPECT_TRUE(fake.keyboard.keys.empty());
  }
}

TEST_F(SysopKeysTest, AltSPromptIsDrawnOnTheBarRows) {
  ShowStatusPage(1);
  ConsoleSetTextAttr(0x07);
  std::string row24, row25, attrs24;
  // Runs when the prompt waits with no key left, the one moment at which its rows can be copied.
  // Typing Enter here is what lets the prompt finish.
  fake.keyboard.on_empty = [&] {
    row24 = RowText(24);
    row25 = RowText(25);
    attrs24 = RowAttrs(24);
    fake.keyboard.Type("\r");
  };
  Press(kAltS, "42");
  EXPECT_EQ(row24, Cells({{1, "Enter new security: 42_"}}));
  EXPECT_EQ(row25, std::string(80, ' '));
  EXPECT_EQ(attrs24, AttrsWith(kStatusAttr));
  // Afterwards the page is back, with the new level, and the colour as it was.
  EXPECT_EQ(RowText(25).substr(0, 15), "Security: 42   ");
  EXPECT_EQ(ConsoleTextAttr(), 0x07);
}

TEST_F(SysopKeysTest, AltSWithoutLimitsOnlyChangesTheLevel) {
  // With no limits file the time stays at 30. That differs from a file without a fitting record,
  // where level 5 leaves one minute.
  std::remove(dir.File("LIMITS.RA").c_str());
  Press(kAltS, "5\r");
  EXPECT_EQ(door.exitinfo.security_level(), 5);
  EXPECT_EQ(door.exitinfo.time_left(), 30);
}

TEST_F(SysopKeysTest, AltOSetsThePagingStatus) {
  struct Case {
    std::string keys;
    bool end_key;
    int status;
  };
  // Letters count in either case and other keys are passed over, so "x1h" gives 1. End works as O
  // because its scan code, 0x4F, is also the character code of that letter.
  const Case cases[] = {
      {"H", false, 1}, {"o", false, 2}, {"N", false, 3}, {"", true, 2},  // End reads as "O"
      {"x1h", false, 1}, {"\x1b", false, 3},                             // ESC: unchanged
  };
  for (const Case& c : cases) {
    SetPaging(3);
    // The keys are queued by hand instead of through Press, which has no way to put a second
    // extended key before the typed text.
    fake.keyboard.TypeExtended(kAltO);
    if (c.end_key) fake.keyboard.TypeExtended(kEnd);
    fake.keyboard.Type(c.keys);
    EXPECT_FALSE(EndingOf([] { PollInput(); }).has_value());
    EXPECT_EQ(GetPageStatus(), c.status) << c.keys;
    EXPECT_TRUE(fake.keyboard.keys.empty());
  }
}

TEST_F(SysopKeysTest, AltOPromptAndRedraw) {
  ShowStatusPage(1);
  std::string row24, row25;
  // Copies the prompt while it waits, then answers it. The checks after the key was handled see
  // the status page drawn again with the new paging state.
  fake.keyboard.on_empty = [&] {
    row24 = RowText(24);
    row25 = RowText(25);
    fake.keyboard.Type("O");
  };
  Press(kAltO);
  EXPECT_EQ(row24, Cells({{1, "Paging options: Paging Hours/Off/oN. (H/O/N)"}}));
  EXPECT_EQ(row25, std::string(80, ' '));
  EXPECT_EQ(RowText(24).substr(58, 10), "[PAGE OFF]");
  EXPECT_EQ(RowAttrs(24), AttrsWith(kStatusAttr));
}

// With the bar hidden (page 10, as at the choice bar) the two rows belong to
// the door's own screen: each prompt puts back what it covered.
TEST_F(SysopKeysTest, PromptsWithTheBarHiddenLeaveTheScreenAsItWas) {
  struct Case {
    std::uint8_t key;
    std::string typed;
  };
  const Case cases[] = {{kAltO, "N"}, {kAltO, "\x1b"}, {kAltS, "5\r"}, {kAltS, "\x1b"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Page 10 hides the bar, so redrawing a status page would not be enough here: the prompt has
    // to save the cells it covers, and the cursor, and put them back.
    ShowStatusPage(10);
    ConsoleGotoXY(1, 24);
    LocalWrite("the screen file's last two rows");
    ConsoleGotoXY(1, 25);
    LocalWrite("down to the bottom");
    // A copy of the whole screen, so a change outside the two prompt rows would be noticed as
    // well.
    const ScreenBuffer before = Console().screen;
    const int x = ConsoleWhereX(), y = ConsoleWhereY();
    EXPECT_FALSE(Press(c.key, c.typed).has_value());
    EXPECT_TRUE(Console().screen == before) << RowText(24) << "\n" << RowText(25);
    EXPECT_EQ(ConsoleWhereX(), x);
    EXPECT_EQ(ConsoleWhereY(), y);
    EXPECT_EQ(door.exitinfo.status_line_page(), 10);
  }
}

TEST_F(SysopKeysTest, PromptsAreOnTheTerminalBeforeEachKeyIsRead) {
  struct Case {
    std::uint8_t key;
    std::string typed;
    std::vector<std::string> shown;  // row 24 at each wait for a key
  };
  const std::string paging = "Paging options: Paging Hours/Off/oN. (H/O/N)";
  // One entry for each wait. The first digit replaces 100, so the rows read 100, 7, 75; at the
  // paging prompt the ignored x leads to a second wait with the same text.
  const Case cases[] = {
      {kAltS, "75\r",
       {Cells({{1, "Enter new security: 100_"}}), Cells({{1, "Enter new security: 7_"}}),
        Cells({{1, "Enter new security: 75_"}})}},
      {kAltO, "xN", {Cells({{1, paging}}), Cells({{1, paging}})}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> shown;
    // Called when the display is brought up to date. Recording row 24 at that point shows what the
    // sysop can really see before each key is read, not just what the buffer holds.
    fake.display.on_draw_now = [&] { shown.push_back(RowText(24)); };
    door.exitinfo.set_security_level(100);
    Press(c.key, c.typed);
    EXPECT_EQ(shown, c.shown) << c.typed;
  }
}

TEST_F(SysopKeysTest, TimeAtAPromptIsCallTimeButNotInactivity) {
  // The sysop sits four and a half minutes at the paging prompt.
  fake.keyboard.on_empty = [&] {
    // Four whole minutes are booked, taking the time left from 30 to 26 and the minutes used from
    // 10 to 14; the half minute is not enough for a fifth.
    fake.clock.AdvanceTicks(4 * kTicksPerMinute + kTicksPerMinute / 2);
    fake.keyboard.Type("N");
  };
  EXPECT_FALSE(Press(kAltO).has_value());
  const auto ending = EndingOf([] { PollInput(); });
  EXPECT_FALSE(ending.has_value()) << "the key he typed was activity";
  EXPECT_EQ(door.exitinfo.time_left(), 26);
  EXPECT_EQ(door.exitinfo.minutes_used_today(), 14);
  EXPECT_LT(Monitor().idle_ticks, kTicksPerMinute);
}

TEST_F(SysopKeysTest, DownTakesAMinuteWithItsWarning) {
  Remote();
  door.exitinfo.set_time_left(2);
  // Ticks part of the way to the next minute, set so that the reset to 0 can be seen.
  MonitorForTests().time_ticks = 500;
  EXPECT_FALSE(Press(kDown).has_value());
  // The minute moves from one count to the other, 2 and 10 becoming 1 and 11, so the sum stays the
  // same.
  EXPECT_EQ(door.exitinfo.time_left(), 1);
  EXPECT_EQ(door.exitinfo.minutes_used_today(), 11);
  EXPECT_EQ(Monitor().time_ticks, 0);  // the ticks towards the next minute are lost
  EXPECT_EQ(fake.line.from_door, "WARNING -- Time remaining: 1 minutes!\a\r\n");
  EXPECT_EQ(door.exitinfo.status_line_page(), 1);
}

TEST_F(SysopKeysTest, DownWithOneMinuteLeftEndsTheCall) {
  Remote();
  // Taking the last minute brings the time to 0. The caller then gets the time limit message
  // instead of a warning, and the hook's poll ends the door.
  door.exitinfo.set_time_left(1);
  const auto ending = Press(kDown);
  ASSERT_TRUE(ending.has_value());
  EXPECT_EQ(ending->exit_code, 0);
  EXPECT_EQ(fake.line.from_door, "Sorry, daily time limit exceeded -- call back tomorrow.\r\n");
  EXPECT_EQ(door.exitinfo.time_left(), 0);
}

TEST_F(SysopKeysTest, UpGivesAMinuteAndShowsPageOne) {
  ShowStatusPage(3);
  Press(kUp);
  EXPECT_EQ(door.exitinfo.time_left(), 31);
  // The given minute is taken off the minutes used, the reverse of what Down does: 30 and 10
  // become 31 and 9.
  EXPECT_EQ(door.exitinfo.minutes_used_today(), 9);
  EXPECT_EQ(door.exitinfo.status_line_page(), 1);
  EXPECT_EQ(RowText(25).substr(0, 30), "Security: 100   Time: 31 mins ");
}

TEST_F(SysopKeysTest, AltNTogglesSysopNext) {
  ShowStatusPage(1);
  Press(kAltN);
  EXPECT_TRUE(door.exitinfo.sysop_next());
  EXPECT_EQ(RowText(25).substr(38, 4), "[SN]");
  Press(kAltN);
  EXPECT_FALSE(door.exitinfo.sysop_next());
  // Four blanks must overwrite the mark, or "[SN]" would stay on the bar after the flag is off.
  EXPECT_EQ(RowText(25).substr(38, 4), "    ");
}

TEST_F(SysopKeysTest, AltLInALocalCall) {
  Local();
  const auto ending = Press(kAltL);
  ASSERT_TRUE(ending.has_value());
  EXPECT_EQ(ending->exit_code, 0);
  // A local lockout must not touch the line at all; the message appears on the local screen and in
  // no other place.
  EXPECT_EQ(fake.line.opens, 0);
  EXPECT_EQ(fake.line.purges, 0);
  EXPECT_EQ(fake.line.from_door, "");
  EXPECT_NE(ScreenText().find(kLockOutText), std::string::npos);
  EXPECT_NE(Log().find("User disconnected after lockout message."), std::string::npos);
  EXPECT_EQ(door.exitinfo.security_level(), 0);
  // All the time left is booked as used: 0 remains and 10 + 30 gives 40.
  EXPECT_EQ(door.exitinfo.time_left(), 0);
  EXPECT_EQ(door.exitinfo.minutes_used_today(), 40);
}

TEST_F(SysopKeysTest, AltLInARemoteCallShowsTheLockOutFileAndHangsUp) {
  Remote();
  // A LOCKOUT file in the display files directory takes the place of the built-in text, so the
  // caller gets one or the other, not both.
  dir.Write("LOCKOUT.ASC", "Go away.\r\n");
  const auto ending = Press(kAltL);
  ASSERT_TRUE(ending.has_value());
  EXPECT_EQ(ending->exit_code, 0);
  EXPECT_EQ(fake.line.purges, 1);
  // Dropping DTR hangs up, so unlike Alt-Q the caller does not stay connected when the door ends.
  EXPECT_FALSE(fake.line.dtr);
  EXPECT_NE(fake.line.from_door.find("Go away.\r\n"), std::string::npos);
  EXPECT_EQ(fake.line.from_door.find(kLockOutText), std::string::npos);
  EXPECT_EQ(door.exitinfo.security_level(), 0);
  EXPECT_EQ(door.exitinfo.time_left(), 0);
}

TEST_F(SysopKeysTest, AltHInALocalCallEndsAtOnce) {
  Local();
  // There is no line to drop and no carrier to lose in a local call, so the hook itself has to end
  // the door.
  const auto ending = Press(kAltH);
  ASSERT_TRUE(ending.has_value());
  EXPECT_EQ(ending->exit_code, 0);
}

TEST_F(SysopKeysTest, AltHInARemoteCallDropsTheLineAndTheMonitorEnds) {
  Remote();
  // In a remote call the hook only drops DTR and returns. The ending comes from the next poll,
  // when the monitor finds the carrier gone and logs it.
  EXPECT_FALSE(Press(kAltH).has_value());
  EXPECT_FALSE(fake.line.dtr);
  const auto ending = EndingOf([] { PollInput(); });
  ASSERT_TRUE(ending.has_value());
  EXPECT_EQ(ending->exit_code, 0);
  EXPECT_NE(Log().find("Carrier lost."), std::string::npos);
}

// The line the door has hung up wakes no descriptor: the wait after the key
// is due at once, and the call ends there, not at the monitor's next minute.
TEST_F(SysopKeysTest, AltHInARemoteCallEndsTheCallAtTheWaitAfterIt) {
  Remote();
  // The fake clock presses the key 1000 ms into the wait, so a total wait of exactly 1000 ms means
  // that no time passed between the key and the end of the call.
  fake.clock.After(1000, [this] { fake.keyboard.TypeExtended(kAltH); });
  const auto ending = EndingOf([] { GetKey(); });
  ASSERT_TRUE(ending.has_value());
  EXPECT_EQ(ending->exit_code, 0);
  EXPECT_NE(Log().find("Carrier lost."), std::string::npos);
  EXPECT_EQ(fake.clock.total_waited_ms, 1000u) << "at the key";
}

// What the door wrote before a configured command keeps the line ("*H") is
// handed to the line before the child writes to it.
TEST_F(SysopKeysTest, ConfiguredCommandThatKeepsTheLineRunsAfterTheTextBeforeItWentOut) {
  Remote();
  door.ansi_enabled = true;
  // With buffering on, from_door lacks what the door has not yet handed over. The copy is taken as
  // the program starts, because a later look could not show which came first.
  fake.line.buffers_output = true;
  door.host_config.set_alt_f_command(2, "DOOR.EXE *H");
  std::string sent_at_run;
  fake.runner.on_run = [&] { sent_at_run = fake.line.from_door; };
  EXPECT_FALSE(Press(kAltF1 + 1).has_value());
  ASSERT_EQ(fake.runner.runs.size(), 1u);
  EXPECT_NE(sent_at_run.find("\x1b[2J"), std::string::npos) << "the clear screen";
  EXPECT_EQ(sent_at_run.substr(sent_at_run.size() - 2), "\r\n") << "text 473 as a line";
}

TEST_F(SysopKeysTest, ConfiguredCommandsThatDoNothing) {
  Remote();
  // An empty command, one of blanks only, and one that begins with an unknown sign: each leaves
  // line, screen and runner alone.
  door.host_config.set_alt_f_command(3, "");
  door.host_config.set_alt_f_command(4, "   ");
  door.host_config.set_alt_f_command(5, "?help");
  const ScreenBuffer before = Console().screen;
  for (int n : {3, 4, 5}) EXPECT_FALSE(Press(kAltF1 + n - 1).has_value());
  EXPECT_TRUE(fake.runner.runs.empty());
  EXPECT_EQ(fake.line.from_door, "");
  EXPECT_TRUE(Console().screen == before);
  // The keys are used up even though their commands do nothing; they must not turn up as input for
  // the door.
  EXPECT_TRUE(KeyInput().local_key_queue.empty());
}

TEST_F(SysopKeysTest, ConfiguredDisplayFileCommand) {
  Remote();
  dir.Write("NEWS.ASC", "Today's news.\r\n");
  // "#" marks a display file. Blanks around the command are ignored, and the name is given without
  // its extension, so "  #NEWS " shows NEWS.ASC.
  door.host_config.set_alt_f_command(3, "  #NEWS ");
  Press(kAltF1 + 2);
  EXPECT_NE(fake.line.from_door.find("Today's news."), std::string::npos);
  EXPECT_TRUE(fake.runner.runs.empty());
}

TEST_F(SysopKeysTest, ConfiguredDisplayFileStopsOnCapitalS) {
  Remote();
  dir.Write("NEWS.ASC", "Today's news.\r\n");
  door.host_config.set_alt_f_command(3, "#NEWS");
  // The second argument answers no prompt here; it is a key already waiting in the keyboard when
  // the display begins.
  Press(kAltF1 + 2, "S");  // waiting before the file starts: it stops at once
  EXPECT_EQ(fake.line.from_door.find("Today's news."), std::string::npos);
}

TEST_F(SysopKeysTest, ConfiguredProgramCommandClearsAndRuns) {
  Remote();
  // *N is the node, 2; *P the port as the door counts it, 1 for COM1; *T the minutes left, 30.
  // Each becomes an argument of its own.
  door.host_config.set_alt_f_command(10, "DOOR.EXE *N *P *T");
  OutWrite("Old text");
  // Drops what the old text sent, so that the checks on the line see only what the command itself
  // wrote.
  fake.line.from_door.clear();
  std::string screen_at_run;
  fake.runner.on_run = [&] { screen_at_run = ScreenText(); };
  const auto ending = Press(kAltF1 + 9);
  EXPECT_FALSE(ending.has_value());
  ASSERT_EQ(fake.runner.runs.size(), 1u);
  EXPECT_EQ(fake.runner.runs[0].program, "DOOR.EXE");
  EXPECT_EQ(fake.runner.runs[0].args, (std::vector<std::string>{"2", "1", "30"}));
  EXPECT_EQ(screen_at_run.find("Old text"), std::string::npos);
  // The clear, then text 473 (no built-in default) as a line.
  ASSERT_GE(fake.line.from_door.size(), 2u);
  EXPECT_EQ(fake.line.from_door.substr(fake.line.from_door.size() - 2), "\r\n");
}

TEST_F(SysopKeysTest, AltJRunsTheCommandInterpreterAndPutsTheScreenBack) {
  Remote();
  ::setenv("COMSPEC", "/bin/true", 1);
  // The test sets its own texts so that it can tell what the caller is sent before the shell and
  // what after it.
  StartupTextsForTests().shell_text_1 = "\r\nShelling to DOS...\r\n";
  StartupTextsForTests().shell_text_2 = "\r\nBack in the door.\r\n";
  ShowStatusPage(1);
  ConsoleGotoXY(1, 5);
  OutWrite("Some text on the screen");
  std::string during;
  int page_during = -1;
  // Looks at the screen while the shell is running, since both the text and the status page are
  // back by the time Press returns.
  fake.runner.on_run = [&] {
    during = ScreenText();
    page_during = door.exitinfo.status_line_page();
  };
  // The host's shell flag makes no difference to this key, so both settings must pass the same
  // checks.
  for (bool shell_flag : {false, true}) {
    door.host_config.set_shell_flag(shell_flag);
    fake.line.from_door.clear();
    fake.runner.runs.clear();
    const auto ending = Press(kAltJ);
    EXPECT_FALSE(ending.has_value());
    ASSERT_EQ(fake.runner.runs.size(), 1u);
    EXPECT_EQ(fake.runner.runs[0].program, "/bin/true");
    EXPECT_TRUE(fake.runner.runs[0].args.empty());
    EXPECT_EQ(page_during, 10);
    EXPECT_EQ(during, std::string(25 * 80, ' ')) << "the local screen is cleared for the child";
    EXPECT_NE(RowText(5).find("Some text on the screen"), std::string::npos) << "put back";
    EXPECT_EQ(door.exitinfo.status_line_page(), 1);
    EXPECT_EQ(RowText(24).substr(0, 10), "JOHN SMITH");
    // An exact comparison: clearing the screen for the child and putting it back happen locally,
    // and the caller receives the two texts alone.
    EXPECT_EQ(fake.line.from_door, TextsTakenAtStartup().shell_text_1 + TextsTakenAtStartup().shell_text_2);
  }
  ::unsetenv("COMSPEC");
}

TEST_F(SysopKeysTest, AltGSendsFiftyOneBytesOfNoise) {
  Remote();
  const std::set<unsigned char> never = {0x01, 0x06, 0x0B, 0x0C, 0x11, 0x13, 0x16,
                                         0x17, 0x18, 0x19, 0x1A, 0x60};
  // The bytes are random, so five rounds of 51 give 255 samples in which an excluded value could
  // show up.
  for (int round = 0; round < 5; ++round) {
    fake.line.from_door.clear();
    EXPECT_FALSE(Press(kAltG).has_value());
    ASSERT_EQ(fake.line.from_door.size(), 51u);
    // Unsigned matters here: as a signed char, 0xFF would be -1 and slip past the upper limit of
    // 254.
    for (unsigned char c : fake.line.from_door) {
      EXPECT_EQ(never.count(c), 0u) << static_cast<int>(c);
      EXPECT_LE(c, 254);
    }
  }
}

TEST_F(SysopKeysTest, AltGNoiseComesFromThePlatformsRandomSource) {
  Remote();
  auto noise_with_seed = [this](std::uint32_t seed) {
    // Seeded before each press, because every press draws further numbers from the source; without
    // it the second run with seed 7 would continue the sequence and differ.
    fake.random.Seed(seed);
    fake.line.from_door.clear();
    EXPECT_FALSE(Press(kAltG).has_value());
    return fake.line.from_door;
  };
  const std::string first = noise_with_seed(7);
  EXPECT_EQ(noise_with_seed(7), first) << "the same seed gives the same noise";
  EXPECT_NE(noise_with_seed(8), first);
}

TEST_F(SysopKeysTest, CallerKeysNeverRunHooks) {
  Remote();
  // The length is given because the text begins with a zero byte, at which a plain string literal
  // would end and leave nothing to send.
  fake.line.Send(std::string("\0\x10", 2));  // a PC-style Alt-Q from the caller
  EXPECT_FALSE(EndingOf([] { PollInput(); }).has_value());
  // Both bytes stay in the caller's queue as ordinary input. Only keys from the local keyboard
  // reach the hooks, so the same pair that ends the door for the sysop does nothing here.
  EXPECT_EQ(KeyInput().caller_key_queue, std::string("\0\x10", 2));
}

}  // namespace
}  // namespace vorn::test
