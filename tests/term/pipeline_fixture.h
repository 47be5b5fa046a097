// A door that has started, with the caller on the fake line and standard
// output bound to the door text device: what the caller receives is
// fake.line.from_door, what the sysop sees is the console's screen.
#pragma once

#include <string>

#include "app/reset.h"
#include "console/console.h"
#include "door/startup.h"
#include "link/fossil.h"
#include "support/door_state.h"
#include "support/door_test.h"
#include "term/encoder.h"
#include "term/screen_row.h"
#include "term/text_device.h"

namespace vorn::test {

enum class Terminal { kPlain, kAnsi, kAvatar };

// A program that has just loaded and started a call anew: an ANSI caller on
// the fake line in the given character set, time left, the status line
// hidden (the window is the screen), standard output bound to the door
// text device.
inline void StartAnsiCall(FakePlatform& fake, bool utf8) {
  ResetFramework();
  fake.line = FakeLine{};
  fake.charset_setting = utf8 ? CharsetSetting::kUtf8 : CharsetSetting::kCp437;
  fake.Install();
  door.door_started = true;
  door.ansi_enabled = true;
  door.exitinfo.set_status_line_page(10);
  door.exitinfo.set_time_left(600);
  SetComPort(0);
  InitFossil();
  BindDoorDevice();
}

class PipelineTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    door.door_started = true;
    door.exitinfo.set_status_line_page(10);  // no status bar: the window is the screen
    door.exitinfo.set_time_left(600);
    SetComPort(0);
    InitFossil();
    BindDoorDevice();
    UseTerminal(Terminal::kAnsi);
  }

  static void UseTerminal(Terminal t) {
    door.ansi_enabled = t == Terminal::kAnsi;
    door.avatar_enabled = t == Terminal::kAvatar;
  }

  // What the caller received since the last call.
  std::string Sent() {
    std::string s = fake.line.from_door;
    fake.line.from_door.clear();
    return s;
  }

  // The characters of screen row r (from 1), trailing blanks and NULs cut.
  static std::string Row(int r) { return ScreenRow(r); }
  static std::uint8_t CharAt(int col, int row) { return Console().screen.Char(row - 1, col - 1); }
  static std::uint8_t AttrAt(int col, int row) { return Console().screen.Attr(row - 1, col - 1); }
  static int X() { return ConsoleWhereX(); }
  static int Y() { return ConsoleWhereY(); }
};

}  // namespace vorn::test
