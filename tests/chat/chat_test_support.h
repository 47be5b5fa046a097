// A caller online in a remote call, the door started, for the chat tests.
#pragma once

#include <string>

#include "console/console.h"
#include "door/startup.h"
#include "link/fossil.h"
#include "support/door_state.h"
#include "support/door_test.h"
#include "term/text_device.h"

namespace vorn::test {

class ChatTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    door.door_started = true;
    door.local_mode = false;
    door.exitinfo.set_user_name("JOHN SMITH");
    door.exitinfo.set_screen_length(24);
    StartupTextsForTests().chat_start_text = "Sysop breaking in for a chat:";
    StartupTextsForTests().chat_end_text = "Sysop chat mode ended";
    SetComPort(0);
    InitFossil();
    BindDoorDevice();
  }

  // Row r (1-based) of the local screen as text.
  static std::string Row(int r) {
    std::string s;
    for (int c = 0; c < 80; ++c) s.push_back(static_cast<char>(Console().screen.Char(r - 1, c)));
    return s;
  }
  static bool ScreenShows(const std::string& text) {
    for (int r = 1; r <= 25; ++r) {
      if (Row(r).find(text) != std::string::npos) return true;
    }
    return false;
  }
  const std::string& Sent() const { return fake.line.from_door; }
};

}  // namespace vorn::test
