#include <gtest/gtest.h>

#include "chat/split_chat.h"
#include "chat_test_support.h"
#include "input/key_input.h"

namespace vorn::test {
namespace {

class SplitChatTest : public ChatTest {
 protected:
  void SetUp() override {
    ChatTest::SetUp();
    door.ansi_enabled = true;
    door.host_config.set_sysop_title("The Sysop");
  }
  // Scripts the sysop's keys, then ESC.
  void SysopTypes(const std::string& keys) { fake.keyboard.Type(keys + "\x1b"); }
  static void Dummy() {}
};

TEST_F(SplitChatTest, LayoutFollowsTheCallersScreenLength) {
  struct Case {
    int screen_length;
    int caller_bar_row;
  } cases[] = {{24, 12}, {16, 9}, {0, 12}};
  for (const Case& c : cases) {
    door.exitinfo.set_screen_length(static_cast<std::uint16_t>(c.screen_length));
    fake.line.from_door.clear();
    // Stop just before the chat clears the screen at its end: look at the
    // screen when the sysop's ESC is read.
    std::string bar_row;
    fake.keyboard.on_empty = nullptr;
    fake.clock.on_wait = [&] {
      if (fake.keyboard.keys.empty()) {
        bar_row = Row(c.caller_bar_row);
        fake.keyboard.Type("\x1b");
      }
    };
    EXPECT_EQ(SplitScreenChat(), 0);
    EXPECT_EQ(bar_row.rfind("JOHN SMITH", 0), 0u) << c.screen_length;
  }
}

TEST_F(SplitChatTest, SysopsTextGoesToTheUpperHalfAndTheCallersToTheLower) {
  std::string upper, lower;
  int step = 0;
  fake.clock.on_wait = [&] {
    if (!fake.keyboard.keys.empty() || !fake.line.to_door.empty()) return;
    switch (step++) {
      case 0: fake.keyboard.Type("hello"); break;
      case 1: fake.line.Send("there"); break;
      default:
        upper = Row(2);
        lower = Row(13);
        fake.keyboard.Type("\x1b");
    }
  };
  EXPECT_EQ(SplitScreenChat(), 0);
  EXPECT_EQ(upper.rfind("hello", 0), 0u) << upper;
  EXPECT_EQ(lower.rfind("there", 0), 0u) << lower;
}

TEST_F(SplitChatTest, CtrlSAsksForTheLineChatAndTheHooksComeBack) {
  SetKeyHook(0x48, &Dummy);
  SetKeyHook(0x50, &Dummy);
  bool hooks_detached = false;
  fake.clock.on_wait = [&] {
    if (fake.keyboard.keys.empty()) {
      hooks_detached = KeyHook(0x48) == nullptr && KeyHook(0x50) == nullptr;
      fake.keyboard.Type("\x13");
    }
  };
  EXPECT_EQ(SplitScreenChat(), 1);
  EXPECT_TRUE(hooks_detached);
  EXPECT_EQ(KeyHook(0x48), &Dummy);
  EXPECT_EQ(KeyHook(0x50), &Dummy);
}

TEST_F(SplitChatTest, RightArrowStopsAtColumn79) {
  // 85 times Right ends at the last column but one; one Left, then Z.
  for (int i = 0; i < 85; ++i) fake.keyboard.TypeExtended(0x4D);
  fake.keyboard.TypeExtended(0x4B);
  fake.keyboard.Type("Z");
  std::string upper;
  fake.clock.on_wait = [&] {
    if (fake.keyboard.keys.empty()) {
      upper = Row(2);
      fake.keyboard.Type("\x1b");
    }
  };
  EXPECT_EQ(SplitScreenChat(), 0);
  EXPECT_EQ(upper.find('Z'), 77u) << upper;
}

TEST_F(SplitChatTest, AFullLineCarriesItsLastWordToTheNextLine) {
  const std::string text = std::string(70, 'a') + " carried";
  fake.keyboard.Type(text + "!");
  std::string first, second;
  fake.clock.on_wait = [&] {
    if (fake.keyboard.keys.empty()) {
      first = Row(2);
      second = Row(3);
      fake.keyboard.Type("\x1b");
    }
  };
  EXPECT_EQ(SplitScreenChat(), 0);
  EXPECT_EQ(first, std::string(70, 'a') + std::string(10, ' ')) << first;
  EXPECT_EQ(second.rfind("carried!", 0), 0u) << second;
}

TEST_F(SplitChatTest, AnAnsiCallersWindowScrollsByFiveLines) {
  std::string keys;
  for (int i = 1; i <= 10; ++i) keys += "line" + std::to_string(i) + "\r";
  keys += "last";
  fake.keyboard.Type(keys);
  std::string rows[10];
  fake.clock.on_wait = [&] {
    if (fake.keyboard.keys.empty()) {
      for (int r = 0; r < 10; ++r) rows[r] = Row(2 + r);
      fake.keyboard.Type("\x1b");
    }
  };
  EXPECT_EQ(SplitScreenChat(), 0);
  // Ten lines filled the sysop's window of ten; the eleventh scrolled it by
  // five: lines 6 to 10 on top, then "last".
  EXPECT_EQ(rows[0].rfind("line6", 0), 0u) << rows[0];
  EXPECT_EQ(rows[4].rfind("line10", 0), 0u) << rows[4];
  EXPECT_EQ(rows[5].rfind("last", 0), 0u) << rows[5];
  EXPECT_EQ(rows[6].find_first_not_of(' '), std::string::npos) << rows[6];
}

TEST_F(SplitChatTest, AnAvatarCallersWindowScrollsByOneLine) {
  door.ansi_enabled = false;
  door.avatar_enabled = true;
  std::string keys;
  for (int i = 1; i <= 10; ++i) keys += "line" + std::to_string(i) + "\r";
  keys += "last";
  fake.keyboard.Type(keys);
  std::string first, last;
  fake.clock.on_wait = [&] {
    if (fake.keyboard.keys.empty()) {
      first = Row(2);
      last = Row(11);
      fake.keyboard.Type("\x1b");
    }
  };
  EXPECT_EQ(SplitScreenChat(), 0);
  EXPECT_EQ(first.rfind("line2", 0), 0u) << first;
  EXPECT_EQ(last.rfind("last", 0), 0u) << last;
  EXPECT_NE(Sent().find(std::string("\x16\x0A\x01\x02\x01\x0B\x50", 7)), std::string::npos);
}

TEST_F(SplitChatTest, TheBacktickKeyIsIgnored) {
  std::string upper;
  fake.keyboard.Type("a`f4:b");
  fake.clock.on_wait = [&] {
    if (fake.keyboard.keys.empty()) {
      upper = Row(2);
      fake.keyboard.Type("\x1b");
    }
  };
  EXPECT_EQ(SplitScreenChat(), 0);
  EXPECT_EQ(upper.rfind("af4:b", 0), 0u) << upper;
}

// A line of 79 characters without a blank stays full when it wraps; End on
// it goes to its last character, where the next key overwrites or deletes
// that character and nothing is written past the line.
TEST_F(SplitChatTest, EndOnAFullLineStopsAtItsLastColumn) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> keys;  // after Up and End; 0 = the Del key
    std::string row;                 // the row that held the full line
  } cases[] = {
      {"overwrite", {'Z'}, std::string(78, 'x') + "Z "},
      {"delete", {0}, std::string(78, 'x') + "  "},
      {"delete, then type", {0, 'Q'}, std::string(78, 'x') + "Q "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.keyboard.Type(std::string(79, 'x'));
    fake.keyboard.TypeExtended(0x48);  // Up
    fake.keyboard.TypeExtended(0x4F);  // End
    for (std::uint8_t k : c.keys) {
      if (k == 0) {
        fake.keyboard.TypeExtended(0x53);
      } else {
        fake.keyboard.Type(std::string(1, static_cast<char>(k)));
      }
    }
    std::string row, next;
    fake.clock.on_wait = [&] {
      if (fake.keyboard.keys.empty()) {
        row = Row(2);
        next = Row(3);
        fake.keyboard.Type("\x1b");
      }
    };
    EXPECT_EQ(SplitScreenChat(), 0);
    EXPECT_EQ(row, c.row);
    EXPECT_EQ(next.find_first_not_of(' '), std::string::npos) << next;
  }
}

// The editing keys leave the same row on the screen for an ANSI caller
// (the rest of the line written again) and an AVATAR caller (the terminal's
// own insert and delete commands).
TEST_F(SplitChatTest, EditingKeysOnBothTerminals) {
  constexpr std::uint8_t kHome = 0x47, kLeft = 0x4B, kEnd = 0x4F, kIns = 0x52, kDel = 0x53;
  struct Case {
    const char* name;
    std::string typed;
    std::vector<std::uint8_t> scans;  // extended keys after `typed`
    std::string then;                 // typed after the extended keys
    std::string row;                  // start of the sysop's first row
  } cases[] = {
      {"backspace", "abc", {kLeft, kLeft}, "\b", "bc "},
      {"backspace at column 0", "abc", {kHome}, "\b", "abc "},
      {"delete", "abc", {kHome}, "", "abc "},
      {"delete under the cursor", "abc", {kHome, kDel}, "", "bc  "},
      {"overwrite", "abc", {kHome}, "X", "Xbc "},
      {"insert", "abc", {kHome, kIns}, "XY", "XYabc "},
      {"insert off again", "abc", {kHome, kIns, kIns}, "X", "Xbc "},
      {"end", "ab c  ", {kHome, kEnd}, "d", "ab cd "},
  };
  for (bool avatar : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (avatar ? ", AVATAR" : ", ANSI"));
      door.ansi_enabled = !avatar;
      door.avatar_enabled = avatar;
      fake.keyboard.Type(c.typed);
      for (std::uint8_t scan : c.scans) fake.keyboard.TypeExtended(scan);
      fake.keyboard.Type(c.then);
      std::string row;
      fake.clock.on_wait = [&] {
        if (fake.keyboard.keys.empty()) {
          row = Row(2);
          fake.keyboard.Type("\x1b");
        }
      };
      EXPECT_EQ(SplitScreenChat(), 0);
      EXPECT_EQ(row.substr(0, c.row.size()), c.row);
    }
  }
}

TEST_F(SplitChatTest, InsertModeShowsOnTheWindowsTitleBar) {
  std::string on, off;
  std::uint8_t mark_attr = 0;
  fake.keyboard.TypeExtended(0x52);
  int step = 0;
  fake.clock.on_wait = [&] {
    if (!fake.keyboard.keys.empty() || !fake.line.to_door.empty()) return;
    switch (step++) {
      case 0:
        on = Row(1);
        mark_attr = Console().screen.Attr(0, 74);
        fake.line.Send("\x16");  // the caller's Ins key (Ctrl-V)
        break;
      case 1:
        // Both on: the sysop's mark on row 1, the caller's on row 12.
        off = Row(12);
        fake.keyboard.TypeExtended(0x52);
        break;
      default:
        off += Row(1);
        fake.keyboard.Type("\x1b");
    }
  };
  EXPECT_EQ(SplitScreenChat(), 0);
  EXPECT_EQ(on[74], 'I') << on;
  EXPECT_EQ(mark_attr, 112);
  EXPECT_EQ(off[74], 'I') << "the caller's mark";
  EXPECT_EQ(off[80 + 74], ' ') << "the sysop's mark gone";
}

// The caller's window (rows 13 to 23 for a 24-row screen) scrolls as the
// sysop's does; its AVATAR scroll names rows 13 to 23, whose first byte is
// a carriage return's code.
TEST_F(SplitChatTest, TheCallersWindowScrollsOnBothTerminals) {
  for (bool avatar : {false, true}) {
    SCOPED_TRACE(avatar ? "AVATAR" : "ANSI");
    door.ansi_enabled = !avatar;
    door.avatar_enabled = avatar;
    fake.line.from_door.clear();
    std::string keys;
    for (int i = 1; i <= 11; ++i) keys += "c" + std::to_string(i) + "\r";
    keys += "end";
    fake.line.Send(keys);
    std::string rows[11], bar;
    fake.clock.on_wait = [&] {
      if (fake.line.to_door.empty() && fake.keyboard.keys.empty()) {
        for (int r = 0; r < 11; ++r) rows[r] = Row(13 + r);
        bar = Row(12);
        fake.keyboard.Type("\x1b");
      }
    };
    EXPECT_EQ(SplitScreenChat(), 0);
    EXPECT_EQ(bar.rfind("JOHN SMITH", 0), 0u) << bar;
    if (avatar) {
      EXPECT_EQ(rows[0].rfind("c2 ", 0), 0u) << rows[0];
      EXPECT_EQ(rows[9].rfind("c11 ", 0), 0u) << rows[9];
      EXPECT_EQ(rows[10].rfind("end ", 0), 0u) << rows[10];
      EXPECT_NE(Sent().find(std::string("\x16\x0A\x01\x0D\x01\x17\x50", 7)), std::string::npos);
    } else {
      EXPECT_EQ(rows[0].rfind("c6 ", 0), 0u) << rows[0];
      EXPECT_EQ(rows[5].rfind("c11 ", 0), 0u) << rows[5];
      EXPECT_EQ(rows[6].rfind("end ", 0), 0u) << rows[6];
      EXPECT_EQ(rows[7].find_first_not_of(' '), std::string::npos) << rows[7];
    }
  }
}

}  // namespace
}  // namespace vorn::test
