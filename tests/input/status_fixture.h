// A door with a caller on the line, the host's status colours and a scratch
// host directory, for the tests of the status bar, the monitor and the sysop
// keys; and helpers that read screen rows back.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "console/console.h"
#include "door/startup.h"
#include "support/door_state.h"
#include "support/door_test.h"
#include "support/temp_dir.h"

namespace vorn::test {

// Status attribute of the fixture: white on blue. Wants-chat attribute:
// yellow on red, blinking.
inline constexpr std::uint8_t kStatusAttr = 0x1F;
inline constexpr std::uint8_t kChatAttr = 0xCE;

// An 80-column line with each text placed at its column (from 1); anything
// past column 80 is dropped.
inline std::string Cells(std::initializer_list<std::pair<int, std::string>> parts) {
  std::string line(80, ' ');
  for (const auto& [column, text] : parts) {
    for (std::size_t i = 0; i < text.size() && column - 1 + i < 80; ++i) {
      line[column - 1 + i] = text[i];
    }
  }
  return line;
}

// Characters and attributes of screen row `row` (from 1).
inline std::string RowText(int row) {
  std::string s;
  for (int c = 0; c < 80; ++c) s += static_cast<char>(Console().screen.Char(row - 1, c));
  return s;
}
inline std::string RowAttrs(int row) {
  std::string s;
  for (int c = 0; c < 80; ++c) s += static_cast<char>(Console().screen.Attr(row - 1, c));
  return s;
}
// An attribute string: `attr` everywhere, `other` on columns first..last.
inline std::string AttrsWith(std::uint8_t attr, int first = 0, int last = -1, std::uint8_t other = 0) {
  std::string s(80, static_cast<char>(attr));
  for (int c = first; c <= last; ++c) s[c - 1] = static_cast<char>(other);
  return s;
}

class StatusFixture : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    door.ra_dir = dir.path() + "/";
    door.start_dir = dir.path() + "/";
    door.host_config.set_status_colour_fg(15);
    door.host_config.set_status_colour_bg(1);
    door.host_config.set_chat_colour_fg(14);
    door.host_config.set_chat_colour_bg(4);
    SetLogFileName(dir.File("VORN.LOG"));
    SetPaging(3);
  }

  void SetPaging(int status) { dir.Write("PAGESTAT.RA", std::to_string(status) + "\r\n"); }

  // The activity log.
  std::string Log() const { return dir.Read("VORN.LOG"); }

  TempDir dir;
};

}  // namespace vorn::test
