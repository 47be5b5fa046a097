/*
 * Drives the choice bar against a fake keyboard, phone line, clock and screen, and checks which
 * word ends up chosen and what is then written to the menu file. Most tests write a menu and start
 * the door with Enter, then either run the bar until it ends the program or call PatchMenu
 * directly with a choice. Keys are queued after Enter, so startup meets an empty keyboard, or are
 * typed from a clock hook once a given screen is up. Loops that start the door more than once
 * reset the framework and the customiser first, because the cases share one fixture.
 */
#include "app/choice_bar.h"
#include "app/customiser_state.h"
#include "customiser_fixture.h"
#include "input/key_input.h"
#include "term/text_device.h"

namespace vorn::test {
namespace {

// Hot keys the patch writes into action items: No gives each of them kAuto, Yes gives each kLeave,
// and Custom picks one of the two per item.
constexpr char kAuto = '\x01';
constexpr char kLeave = ' ';

class ChoiceBarTest : public CustomiserTest {
 protected:
  // Runs the bar until it ends the program; answers the ending's code.
  int RunBar() {
    // A bar that returns without ending the program yields no ending; the -1 then fails the
    // caller's comparison with 0 instead of reading an empty optional.
    const auto ending = EndingOf(&RunChoiceBar);
    EXPECT_TRUE(ending.has_value());
    return ending ? ending->exit_code : -1;
  }
};

// Keys typed on the sysop's keyboard: letters, Enter and the arrows.
TEST_F(ChoiceBarTest, TheSysopsKeysMoveTheBarAndEnterChooses) {
  struct Case {
    const char* what;
    std::vector<PcKey> keys;
    int choice;
  };
  // A PcKey is the character followed by the scan code. The arrows have character 0, so only the
  // scan code tells them apart.
  const PcKey enter{13, 0x1C}, right{0, 0x4D}, left{0, 0x4B}, up{0, 0x48};
  const auto letter = [](char ch) { return PcKey{static_cast<std::uint8_t>(ch), 0}; };
  // The words stand in the order Custom, No, Yes, Setup and the bar starts on Custom. Left twice
  // therefore goes Custom, Setup, Yes, and Right from Setup comes round to Custom.
  const Case cases[] = {
      {"Enter at once: Custom", {enter}, kChoiceCustom},
      {"y", {letter('y'), enter}, kChoiceYes},
      {"N", {letter('N'), enter}, kChoiceNo},
      {"Right twice", {right, right, enter}, kChoiceYes},
      {"Right once", {right, enter}, kChoiceNo},
      {"Left from Custom wraps to Setup, once more to Yes", {left, left, enter}, kChoiceYes},
      {"Right from Setup wraps to Custom", {letter('s'), right, enter}, kChoiceCustom},
      {"letters only move the bar", {letter('y'), letter('c'), enter}, kChoiceCustom},
      {"other keys change nothing", {letter('x'), letter('7'), up, enter}, kChoiceCustom},
  };
  for (const Case& c : cases) {
    // Without the resets a case would start from the choice and the door state of the one before,
    // and a key that did nothing could still seem to give the right answer.
    ResetFramework();
    ResetCustomiser();
    fake.keyboard.keys.clear();
    fake.Install();
    WriteMenu(ActionMenu(2));
    Enter();
    for (const PcKey& k : c.keys) fake.keyboard.keys.push_back(k);
    EXPECT_EQ(RunBar(), 0) << c.what;
    EXPECT_EQ(Customiser().choice, c.choice) << c.what;
  }
}

// The caller's cursor keys arrive as ESC [ C and ESC [ D.
TEST_F(ChoiceBarTest, TheCallersArrowKeysMoveTheBar) {
  // Three Lefts go Custom, Setup, Yes, No; one Left and two Rights go Setup, Custom, No. The
  // carriage return is the caller's Enter.
  const std::vector<std::pair<std::string, int>> cases = {
      {"\x1b[C\x1b[C\r", kChoiceYes},
      {"\x1b[D\x1b[D\x1b[D\r", kChoiceNo},
      {"\x1b[D\x1b[C\x1b[C\r", kChoiceNo},
      {"Y\r", kChoiceYes},
  };
  for (const auto& [bytes, choice] : cases) {
    ResetFramework();
    ResetCustomiser();
    // A new line drops whatever the previous case sent or received.
    fake.line = FakeLine{};
    fake.Install();
    // The rate has to be set before Enter, which writes the caller's record to the host directory
    // that the door starts from.
    caller.set_baud_rate(2400);
    WriteMenu(ActionMenu(2));
    Enter();
    fake.line.Send(bytes);
    EXPECT_EQ(RunBar(), 0);
    EXPECT_EQ(Customiser().choice, choice);
  }
}

TEST_F(ChoiceBarTest, TheBarIsDrawnAtItsPlaceWithTheChosenWordHighlighted) {
  WriteMenu(ActionMenu(2));
  Enter("10\r\n5\r\n14\r\n7\r\n1\r\n");  // column 10, row 5, hilite 14, text 7, bar 1
  // Looks at the screen while the bar, moved to Yes, waits for the next key.
  std::string shown;
  int selected = -1, bracket = -1, hot = -1, rest = -1;
  fake.keyboard.keys = {PcKey{'y', 0}};
  // The hook runs in the bar's waits, so it sees the screen as a user would. Capitals mark the
  // chosen word, so YES is found only after the y key has moved the bar. The snapshot is taken
  // once, and the Enter pushed after it lets RunBar finish.
  fake.clock.on_wait = [&] {
    const std::string row = ScreenRowText(4);
    const std::size_t yes = row.find("YES");
    if (!shown.empty() || yes == std::string::npos) return;
    shown = row;
    selected = Console().screen.Attr(4, static_cast<int>(yes));
    bracket = Console().screen.Attr(4, static_cast<int>(yes) - 1);
    hot = Console().screen.Attr(4, 10);   // the C of Custom
    rest = Console().screen.Attr(4, 11);  // its u
    fake.keyboard.keys.push_back(PcKey{13, 0x1C});
  };
  EXPECT_EQ(RunBar(), 0);
  // The hook refers to local variables of this test and must not outlive them.
  fake.clock.on_wait = nullptr;
  ASSERT_FALSE(shown.empty());
  // Column 10 is index 9, and the four bracketed words with three blanks between them take 8 + 1 +
  // 4 + 1 + 5 + 1 + 7 = 27 cells.
  EXPECT_EQ(shown.substr(9, 27), "[Custom] [No] [YES] [Setup]");
  // An attribute is the background times 16 plus the foreground: bar colour 1 and hilite 14 give
  // 0x1E.
  EXPECT_EQ(selected, 0x1E) << "the chosen word in the hilite colour on the bar colour";
  EXPECT_EQ(bracket, 0x08) << "brackets in dark grey on black";
  EXPECT_EQ(hot, 0x0E) << "a hot letter in the hilite colour";
  EXPECT_EQ(rest, 0x07) << "the rest of a word in the text colour";
}

TEST_F(ChoiceBarTest, TheSysopsUpAndDownDoNothingWhileTheBarWaits) {
  const PcKey up{0, 0x48}, down{0, 0x50}, enter{13, 0x1C};
  // Each key alone too: the default Up gives a minute and Down takes one as
  // used, so the two together would cancel out.
  const std::vector<std::vector<PcKey>> cases = {{up, down, enter}, {up, enter}, {down, enter}};
  for (const std::vector<PcKey>& keys : cases) {
    ResetFramework();
    ResetCustomiser();
    fake.keyboard.keys.clear();
    fake.Install();
    WriteMenu(ActionMenu(2));
    Enter();
    // Typed once the bar waits: before it is shown the defaults still act.
    fake.clock.on_wait = [&] {
      if (ScreenRowText(4).find("CUSTOM") == std::string::npos) return;
      fake.keyboard.keys.assign(keys.begin(), keys.end());
      fake.clock.on_wait = nullptr;
    };
    EXPECT_EQ(RunBar(), 0);
    fake.clock.on_wait = nullptr;
    // The hooks for Up and Down must be in place once the bar has ended, whatever it does with
    // them while it waits.
    EXPECT_NE(KeyHook(0x48), nullptr);
    EXPECT_NE(KeyHook(0x50), nullptr);
    EXPECT_EQ(Customiser().choice, kChoiceCustom);
    // Compared with the record the door started from: had Up alone still acted, the time left
    // would be one minute more.
    EXPECT_EQ(door.exitinfo.time_left(), caller.time_left()) << keys.size() << " keys";
    EXPECT_EQ(door.exitinfo.minutes_used_today(), caller.minutes_used_today())
        << keys.size() << " keys";
  }
}

// Patching, item types 1, 5, 7 in records 1..3.
TEST_F(ChoiceBarTest, YesAndNoRewriteEveryActionItemAndNothingElse) {
  // The type decides: 5 and 7 are action items, while 1 is not. Record 0 is the header and is not
  // an item.
  const std::vector<MenuRecord> menu = {MenuItem(0, 0, "header"), MenuItem(1, 1, "a plain item"),
                                        MenuItem(2, 5, "action"), MenuItem(3, 7, "action too")};
  for (const auto& [choice, key] :
       std::vector<std::pair<int, char>>{{kChoiceYes, kLeave}, {kChoiceNo, kAuto}}) {
    // The reset closes the customiser's files, so it comes before the menu is written anew.
    ResetCustomiser();
    WriteMenu(menu);
    ResetFramework();
    fake.Install();
    Enter();
    PatchMenu(choice);
    const std::vector<MenuRecord> expected = {menu[0], menu[1], WithHotKey(menu[2], key),
                                              WithHotKey(menu[3], key)};
    // The whole file is compared. MenuItem sets every byte to a pattern, so a stray write outside
    // the key's length and first character would show.
    EXPECT_EQ(MenuBytes(), Bytes(expected)) << "choice " << choice;
  }
}

TEST_F(ChoiceBarTest, CustomGivesTheMarkedItemsCtrlACountingActionItemsOnly) {
  struct Case {
    const char* what;
    // Bit n-1 of the low 16 bits belongs to action item n, and a clear bit means marked. 0xFFFD
    // has only bit 1 clear, so only item 2 is marked; 9 has bits 0 and 3 set, so items 2 and 3
    // are.
    std::int32_t netmail_credit;
    std::vector<char> keys;  // hot key of action items 1, 2, 3, ...
  };
  const Case cases[] = {
      {"only item 2 marked", static_cast<std::int32_t>(0xFFFD), {kLeave, kAuto, kLeave, kLeave}},
      {"never used Setup: all marked", 0, {kAuto, kAuto, kAuto, kAuto}},
      {"nothing marked, whatever the high bits", static_cast<std::int32_t>(0x1234FFFF),
       {kLeave, kLeave, kLeave, kLeave}},
      {"some other netmail credit", 0x00000009, {kLeave, kAuto, kAuto, kLeave}},
  };
  for (const Case& c : cases) {
    // Records of type 4 or less between the action items are not counted.
    std::vector<MenuRecord> menu = {MenuItem(0, 0, "header"), MenuItem(1, 7, "one"),
                                    MenuItem(2, 4, "not an action"), MenuItem(3, 9, "two"),
                                    MenuItem(4, 2, "not one either"), MenuItem(5, 5, "three"),
                                    MenuItem(6, 8, "four")};
    ResetFramework();
    ResetCustomiser();
    fake.Install();
    caller.set_netmail_credit(c.netmail_credit);
    WriteMenu(menu);
    Enter();
    PatchMenu(kChoiceCustom);
    std::vector<MenuRecord> expected = menu;
    // Record numbers of the items with a type above 4. The third action item is record 5, yet it
    // uses bit 2, because the bits follow the count of action items and not the record number.
    const int action[] = {1, 3, 5, 6};
    for (int i = 0; i < 4; ++i) expected[action[i]] = WithHotKey(menu[action[i]], c.keys[i]);
    EXPECT_EQ(MenuBytes(), Bytes(expected)) << c.what;
  }
}

// Sixteen bits cover action items 1 to 16. Items 17 and 18 have no bit and count as marked, even
// when every stored bit says unmarked.
TEST_F(ChoiceBarTest, CustomIncludesActionItemsBeyondTheSixteenItCanStore) {
  const std::vector<MenuRecord> menu = ActionMenu(18);
  caller.set_netmail_credit(static_cast<std::int32_t>(0xFFFF));  // nothing marked
  WriteMenu(menu);
  Enter();
  PatchMenu(kChoiceCustom);
  std::vector<MenuRecord> expected = menu;
  for (int i = 1; i <= 16; ++i) expected[i] = WithHotKey(menu[i], kLeave);
  expected[17] = WithHotKey(menu[17], kAuto);
  expected[18] = WithHotKey(menu[18], kAuto);
  EXPECT_EQ(MenuBytes(), Bytes(expected));
}

TEST_F(ChoiceBarTest, AMenuOfOnlyRecordZeroIsLeftAsItIs) {
  const std::vector<MenuRecord> menu = {MenuItem(0, 9, "an action type in record 0")};
  WriteMenu(menu);
  Enter();
  // No is chosen because it would write a key into any action item; Record 0 has an action type
  // here, so only its position keeps it unchanged.
  fake.keyboard.keys = {PcKey{'n', 0}, PcKey{13, 0x1C}};
  EXPECT_EQ(RunBar(), 0);
  EXPECT_EQ(MenuBytes(), Bytes(menu));
}

TEST_F(ChoiceBarTest, APartialRecordAtTheEndIsLeftAsItWas) {
  const std::vector<MenuRecord> menu = ActionMenu(2);
  // The 300 bytes kept include the hot key at offsets 267 and 268, so a patch applied to the cut
  // record would be noticed.
  const std::string tail = Bytes(MenuItem(3, 7, "cut short")).substr(0, 300);
  host.Write("LOGIN.MNU", Bytes(menu) + tail);
  Enter();
  PatchMenu(kChoiceNo);
  EXPECT_EQ(MenuBytes(), Bytes(std::vector<MenuRecord>{menu[0], WithHotKey(menu[1], kAuto),
                                                        WithHotKey(menu[2], kAuto)}) +
                             tail);
}

TEST_F(ChoiceBarTest, SetupStoresTheMarksAndTheBarComesBackWithoutTheTitle) {
  const std::vector<MenuRecord> menu = ActionMenu(3);
  WriteMenu(menu);
  Enter();
  // Set after Enter, which clears the title. Finding it empty at the end shows that the return
  // from Setup dropped it.
  ChangeCustomiser().title_text = "Title";
  // Setup, unmark item 1, leave; the bar is back on Custom: Enter.
  fake.keyboard.keys = {PcKey{'s', 0}, PcKey{13, 0x1C}, PcKey{' ', 0x39}, PcKey{27, 0x01},
                        PcKey{13, 0x1C}};
  EXPECT_EQ(RunBar(), 0);
  EXPECT_TRUE(Customiser().title_text.empty());
  EXPECT_EQ(Customiser().choice, kChoiceCustom);
  // Unmarking item 1 sets bit 0 and leaves the bits of items 2 and 3 clear, hence 1.
  EXPECT_EQ(door.exitinfo.netmail_credit(), 0x0001) << "the framework's copy has the new marks";
  EXPECT_EQ(MenuBytes(), Bytes(std::vector<MenuRecord>{menu[0], WithHotKey(menu[1], kLeave),
                                                        WithHotKey(menu[2], kAuto),
                                                        WithHotKey(menu[3], kAuto)}));
  ExitInfoRecord stored;
  const std::string bytes = host.Read("EXITINFO.BBS");
  std::copy_n(bytes.begin(), stored.size(), stored.bytes.begin());
  EXPECT_EQ(stored.netmail_credit(), 0x0001);
  EXPECT_EQ(stored.user_name(), caller.user_name());
}

// The caller sits at the bar for two minutes and the sysop raises his level
// before he opens Setup: after Setup the framework's copy has the new marks
// and still has the minutes used and the sysop's change, and so has the file.
TEST_F(ChoiceBarTest, SetupKeepsWhatTheCallChangedBeforeIt) {
  WriteMenu(ActionMenu(3));
  Enter();
  // Counts the screens reached: 0 waits for the bar, 1 for Setup, 2 for the bar again, 3 is done.
  // Each stage types its keys only when its screen is visible, so they cannot be taken by an
  // earlier one.
  int stage = 0;
  const auto shows = [](const std::string& text) {
    for (int row = 0; row < kScreenRows; ++row) {
      if (ScreenRowText(row).find(text) != std::string::npos) return true;
    }
    return false;
  };
  fake.clock.on_wait = [&] {
    if (stage == 0 && shows("CUSTOM")) {
      // Two minutes of 1092 ticks and five ticks over, so that exactly two whole minutes are
      // charged.
      fake.clock.AdvanceTicks(2 * 1092 + 5);
      // Changes only the framework's copy in memory. Setup must build on that copy, since starting
      // again from the record read at entry would lose the new level and the minutes.
      door.exitinfo.set_security_level(200);  // as the sysop's security key would
      fake.keyboard.keys = {PcKey{'s', 0}, PcKey{13, 0x1C}};
      stage = 1;
    } else if (stage == 1 && shows("custom login.")) {
      fake.keyboard.keys = {PcKey{' ', 0x39}, PcKey{27, 0x01}};
      stage = 2;
    } else if (stage == 2 && shows("CUSTOM")) {
      fake.keyboard.keys = {PcKey{'y', 0}, PcKey{13, 0x1C}};
      stage = 3;
    }
  };
  EXPECT_EQ(RunBar(), 0);
  fake.clock.on_wait = nullptr;
  // Without this check a screen that never appeared would leave the later comparisons testing a
  // different course of events.
  ASSERT_EQ(stage, 3);
  const ExitInfoRecord& x = door.exitinfo;
  EXPECT_EQ(x.netmail_credit(), 0x0001) << "item 1 unmarked";
  EXPECT_EQ(x.minutes_used_today(), caller.minutes_used_today() + 2);
  EXPECT_EQ(x.time_left(), caller.time_left() - 2);
  EXPECT_EQ(x.security_level(), 200);
  ExitInfoRecord stored;
  const std::string bytes = host.Read("EXITINFO.BBS");
  std::copy_n(bytes.begin(), stored.size(), stored.bytes.begin());
  EXPECT_EQ(stored.netmail_credit(), 0x0001);
  EXPECT_EQ(stored.minutes_used_today(), caller.minutes_used_today() + 2);
  EXPECT_EQ(stored.time_left(), caller.time_left() - 2);
  EXPECT_EQ(stored.security_level(), 200);
}

TEST_F(ChoiceBarTest, AfterPatchingTheProgramEndsWithThePageOneStatusLine) {
  WriteMenu(ActionMenu(1));
  Enter();
  fake.keyboard.keys = {PcKey{'y', 0}, PcKey{13, 0x1C}};
  EXPECT_EQ(RunBar(), 0);
  EXPECT_EQ(door.exitinfo.status_line_page(), 1);
  // The menu file was opened by Enter, and the ending after the patch has to leave it closed.
  EXPECT_FALSE(Customiser().menu_file.IsOpen());
}

}  // namespace
}  // namespace vorn::test
