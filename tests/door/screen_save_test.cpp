/*
 * Checks that a rectangle of the console can be saved to a byte block and put back. The fixture
 * fills the screen with a known pattern; the tests save an area, usually clear the screen,
 * restore, and compare cells. The block is eight header bytes followed by character and attribute
 * pairs. Restoring takes the block over, so tests look into it beforehand.
 */
#include <gtest/gtest.h>

#include "console/console.h"
#include "door/external.h"
#include "door/screen_save.h"
#include "support/door_state.h"
#include "support/door_test.h"
#include "term/encoder.h"

namespace vorn::test {
namespace {

class ScreenSaveTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    // Every cell different: character from the position, attribute from the row.
    ScreenBuffer& s = ConsoleForTests().screen;
    for (int r = 0; r < 25; ++r) {
      for (int c = 0; c < 80; ++c) {
        // Characters run from '!' to 'z', never a space, so a cleared cell cannot pass for a
        // restored one. They repeat after 90 cells, by then in another row with another attribute.
        s.Char(r, c) = static_cast<std::uint8_t>('!' + (r * 80 + c) % 90);
        s.Attr(r, c) = static_cast<std::uint8_t>(r + 1);
      }
    }
  }
};

TEST_F(ScreenSaveTest, TheBlockHoldsTheHeaderAndTheCellsRowByRow) {
  door.exitinfo.set_status_line_page(4);
  SetCallerAttribute(0x1E);
  ConsoleGotoXY(33, 12);
  const ScreenBuffer& s = Console().screen;
  auto saved = SaveScreen(5, 3, 10, 4);
  const std::vector<std::uint8_t>& b = saved->block;
  ASSERT_EQ(b.size(), 8u + 10 * 4 * 2);
  // In order: left column, top row, cursor column and row, width, height, the caller's attribute
  // and the status line page.
  EXPECT_EQ(std::vector<std::uint8_t>(b.begin(), b.begin() + 8),
            (std::vector<std::uint8_t>{5, 3, 33, 12, 10, 4, 0x1E, 4}));
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 10; ++j) {
      // The area's corner is counted from one and the buffer from zero, so column 5, row 3 is
      // Char(2, 4). For i = 1, j = 0 the character is at byte 28.
      EXPECT_EQ(b[8 + (i * 10 + j) * 2], s.Char(2 + i, 4 + j));
      EXPECT_EQ(b[8 + (i * 10 + j) * 2 + 1], s.Attr(2 + i, 4 + j));
    }
  }
}

TEST_F(ScreenSaveTest, RestorePutsBackTheAreaTheCursorAndTheColour) {
  // A copy, since the clear below overwrites the live buffer.
  const ScreenBuffer before = Console().screen;
  ConsoleGotoXY(7, 9);
  SetCallerAttribute(0x4F);
  auto saved = SaveScreen(10, 5, 20, 10);
  ConsoleSetTextAttr(0x07);
  ConsoleClrScr();
  SetCurrentAttribute(0x12);
  SetCallerAttribute(0x12);
  RestoreScreen(std::move(saved));
  EXPECT_EQ(ConsoleWhereX(), 7);
  EXPECT_EQ(ConsoleWhereY(), 9);
  EXPECT_EQ(CurrentAttribute(), 0x4F);
  EXPECT_EQ(CallerAttribute(), 0x4F);
  const ScreenBuffer& s = Console().screen;
  for (int r = 0; r < 25; ++r) {
    for (int c = 0; c < 80; ++c) {
      // Columns 10 to 29 and rows 5 to 14, counted from zero.
      const bool inside = r >= 4 && r < 14 && c >= 9 && c < 29;
      if (inside) {
        EXPECT_EQ(s.Char(r, c), before.Char(r, c));
        EXPECT_EQ(s.Attr(r, c), before.Attr(r, c));
      } else {
        EXPECT_EQ(s.Char(r, c), ' ');
      }
    }
  }
  // The caller is told nothing.
  EXPECT_TRUE(fake.line.from_door.empty());
}

TEST_F(ScreenSaveTest, AnAreaReachingPastTheScreenEndsAtItsEdge) {
  auto saved = SaveScreen(75, 20, 20, 10);
  // From column 75 and row 20 only six of each are left on an 80 by 25 screen; the header records
  // the cut size, not the one asked for.
  ASSERT_EQ(saved->block.size(), 8u + 6 * 6 * 2);
  EXPECT_EQ(saved->block[4], 6);
  EXPECT_EQ(saved->block[5], 6);
  const ScreenBuffer before = Console().screen;
  ConsoleClrScr();
  RestoreScreen(std::move(saved));
  EXPECT_EQ(Console().screen.Char(24, 79), before.Char(24, 79));
  EXPECT_EQ(Console().screen.Char(19, 74), before.Char(19, 74));
  // The row just above the area stays cleared.
  EXPECT_EQ(Console().screen.Char(18, 74), ' ');
}

TEST_F(ScreenSaveTest, TheWholeScreenRoundTrips) {
  door.exitinfo.set_status_line_page(10);
  const ScreenBuffer before = Console().screen;
  auto saved = SaveScreen(1, 1, 80, 25);
  ASSERT_EQ(saved->block.size(), 8u + 4000);
  ConsoleClrScr();
  RestoreScreen(std::move(saved));
  EXPECT_EQ(Console().screen, before);
}

TEST_F(ScreenSaveTest, ABlockThatDoesNotHoldItsAreaIsNotRestored) {
  auto saved = SaveScreen(1, 1, 10, 2);
  // The header still claims 10 by 2 cells, which needs 48 bytes; 20 leave room for six. Not even
  // those six may be drawn.
  saved->block.resize(20);
  ConsoleClrScr();
  const ScreenBuffer cleared = Console().screen;
  RestoreScreen(std::move(saved));
  RestoreScreen(nullptr);
  EXPECT_EQ(Console().screen, cleared);
}

}  // namespace
}  // namespace vorn::test
