#include "app/customiser_state.h"
#include "app/selection.h"
#include "customiser_fixture.h"
#include "input/key_input.h"

namespace vorn::test {
namespace {

constexpr char kMark = '\xAF';
const PcKey kDown{0, 0x50}, kUp{0, 0x48}, kSpace{' ', 0x39}, kEsc{27, 0x01};

std::int32_t StoredCredit(const std::string& exitinfo_bytes) {
  ExitInfoRecord r;
  std::copy_n(exitinfo_bytes.begin(), r.size(), r.bytes.begin());
  return r.netmail_credit();
}

TEST(LoadSelectionTest, TheStoredFieldIsTheComplementOfTheMarks) {
  struct Case {
    std::uint32_t field;
    std::uint16_t marks;  // bit i - 1 = item i
  };
  const Case cases[] = {
      {0x00000000, 0xFFFF},  // never used Setup: everything marked
      {0x0000FFFF, 0x0000},  // nothing marked
      {0xABCDFFFF, 0x0000},  // the high 16 bits are ignored
      {0x0000FFFD, 0x0002},  // item 2 only
      {0x00007FFA, 0x8005},  // items 1, 3 and 16
  };
  for (const Case& c : cases) {
    ResetCustomiser();
    ChangeCustomiser().exitinfo_copy.set_netmail_credit(static_cast<std::int32_t>(c.field));
    LoadSelection();
    for (int i = 1; i <= 16; ++i) {
      EXPECT_EQ(Customiser().item_toggles[i], ((c.marks >> (i - 1)) & 1) != 0)
          << std::hex << c.field << " item " << std::dec << i;
    }
  }
}

class SelectionTest : public CustomiserTest {
 protected:
  // The keys are typed before the screen is up. The bar in front of it has
  // taken the sysop's Up and Down from their default hooks; here no hook is
  // set, so that a key read early is queued and reaches the list as a key.
  void RunSetup(std::vector<PcKey> keys) {
    SetKeyHook(0x48, nullptr);
    SetKeyHook(0x50, nullptr);
    fake.keyboard.keys.assign(keys.begin(), keys.end());
    const auto ending = EndingOf(&RunSelectionSetup);
    ASSERT_FALSE(ending.has_value()) << "ended with " << ending->exit_code;
  }
  // The mark shown in front of listed item k (row k + 1, column 23).
  char MarkShown(int k) const { return static_cast<char>(Console().screen.Char(k, 22)); }
};

TEST_F(SelectionTest, ACallerWhoNeverUsedSetupSeesEveryItemMarked) {
  WriteMenu(ActionMenu(4));
  Enter();
  RunSetup({kEsc});
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(ScreenRowText(k).substr(21, 3), std::string("[") + kMark + "]") << "item " << k;
    EXPECT_NE(ScreenRowText(k).find("Item " + std::to_string(k)), std::string::npos);
  }
  EXPECT_EQ(ScreenRowText(1).substr(0, 20), " Please select what ");
  // The bar is on item 1: its mark and text in the hilite colour (14) on the
  // bar colour (1), brackets dark grey on black; item 2 in the text colour.
  const ScreenBuffer& screen = Console().screen;
  EXPECT_EQ(screen.Attr(1, 21), 0x08);
  EXPECT_EQ(screen.Attr(1, 22), 0x1E);
  EXPECT_EQ(screen.Attr(1, 23), 0x08);
  EXPECT_EQ(screen.Attr(1, 26), 0x1E);
  EXPECT_EQ(screen.Attr(2, 22), 0x07);
  EXPECT_EQ(screen.Attr(2, 26), 0x07);
}

TEST_F(SelectionTest, UnmarkingAllButOneAndThreeKeepsItemSixteen) {
  WriteMenu(ActionMenu(15));
  Enter();
  std::vector<PcKey> keys;
  for (int k = 1; k <= 15; ++k) {
    if (k != 1 && k != 3) keys.push_back(kSpace);
    keys.push_back(kDown);
  }
  keys.push_back(kEsc);
  RunSetup(keys);
  EXPECT_EQ(static_cast<std::uint32_t>(Customiser().exitinfo_copy.netmail_credit()), 0x00007FFAu)
      << "all low bits set but 0, 2 and 15";
  EXPECT_EQ(StoredCredit(host.Read("EXITINFO.BBS")), 0x00007FFA);
  EXPECT_EQ(MarkShown(1), kMark);
  EXPECT_EQ(MarkShown(2), ' ');
  EXPECT_EQ(MarkShown(3), kMark);
}

TEST_F(SelectionTest, TheListShowsTheFirstFifteenAndTheBarWraps) {
  WriteMenu(ActionMenu(20));
  Enter();
  // Up from item 1 goes to item 15, Down from there back to item 1; space
  // marks off the item under the bar.
  RunSetup({kUp, kSpace, kDown, kDown, kSpace, kEsc});
  EXPECT_NE(ScreenRowText(15).find("Item 15"), std::string::npos);
  EXPECT_EQ(ScreenRowText(16).find("Item 16"), std::string::npos) << "only 15 are listed";
  const LoginCustomiserState& c = Customiser();
  EXPECT_FALSE(c.item_toggles[15]);
  EXPECT_FALSE(c.item_toggles[2]);
  EXPECT_TRUE(c.item_toggles[1]);
  EXPECT_EQ(c.current_item, 2);
  EXPECT_EQ(c.item_count, 15);
}

TEST_F(SelectionTest, SpaceTwiceLeavesTheMarkAndTheBarWhereTheyWere) {
  WriteMenu(ActionMenu(3));
  Enter();
  RunSetup({kSpace, kSpace, kEsc});
  EXPECT_TRUE(Customiser().item_toggles[1]);
  EXPECT_EQ(Customiser().current_item, 1);
  EXPECT_EQ(MarkShown(1), kMark);
}

TEST_F(SelectionTest, TheSysopsArrowKeysMoveTheBarThroughTheHooks) {
  WriteMenu(ActionMenu(3));
  Enter();
  RunSetup({kDown, kDown, kEsc});
  EXPECT_EQ(Customiser().current_item, 3);
  // The hooks stay on the list after it ends, until the bar empties them.
  ASSERT_NE(KeyHook(0x50), nullptr);
  ASSERT_NE(KeyHook(0x48), nullptr);
  KeyHook(0x50)();
  EXPECT_EQ(Customiser().current_item, 1) << "Down wraps from the last item";
  KeyHook(0x48)();
  EXPECT_EQ(Customiser().current_item, 3) << "Up wraps from the first";
}

TEST_F(SelectionTest, TheCallersArrowKeysMoveTheBar) {
  caller.set_baud_rate(2400);
  WriteMenu(ActionMenu(3));
  Enter();
  fake.line.Send("\x1b[B \x1b[B\x1b[A\x1b");
  const auto ending = EndingOf(&RunSelectionSetup);
  ASSERT_FALSE(ending.has_value());
  EXPECT_EQ(Customiser().current_item, 2);
  EXPECT_FALSE(Customiser().item_toggles[2]);
}

TEST_F(SelectionTest, OtherKeysDoNothing) {
  WriteMenu(ActionMenu(3));
  Enter();
  RunSetup({PcKey{'x', 0}, PcKey{13, 0x1C}, PcKey{0, 0x4D}, kEsc});
  EXPECT_EQ(Customiser().current_item, 1);
  for (int k = 1; k <= 3; ++k) EXPECT_TRUE(Customiser().item_toggles[k]);
}

// With no action item there is nothing to select: no bar, space marks
// nothing, Escape still leaves.
TEST_F(SelectionTest, AnEmptyListShowsNoBarAndEscapeLeaves) {
  WriteMenu({MenuItem(0, 0, "header"), MenuItem(1, 3, "plain"), MenuItem(2, 1, "plain too")});
  Enter();
  RunSetup({kSpace, kDown, kEsc});
  EXPECT_EQ(Customiser().item_count, 0);
  for (int i = 1; i <= 16; ++i) EXPECT_TRUE(Customiser().item_toggles[i]);
  EXPECT_EQ(ScreenRowText(1).substr(20), std::string(60, ' ')) << "no item, no bar";
}

TEST_F(SelectionTest, StoringWritesTheWholeRecordAndCutsTheFileToIt) {
  WriteMenu(ActionMenu(1));
  Enter();
  host.Write("EXITINFO.BBS", Bytes(caller) + std::string(500, '\x11'));
  ChangeCustomiser().item_toggles.fill(false);
  ChangeCustomiser().item_toggles[2] = true;
  StoreSelection();
  ExitInfoRecord expected = caller;
  expected.set_netmail_credit(0xFFFD);
  EXPECT_EQ(host.Read("EXITINFO.BBS"), Bytes(expected));
  EXPECT_TRUE(Customiser().exitinfo_file.IsOpen()) << "left open for the bar to close";
}

}  // namespace
}  // namespace vorn::test
