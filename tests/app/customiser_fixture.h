// A started door with the customiser's files: a host in the current
// directory, VALDORIN.CFG in the customiser's home directory (the same one)
// and a login menu file.
#pragma once

#include <string>
#include <vector>

#include "app/customiser_state.h"
#include "app/entry.h"
#include "console/console.h"
#include "door/startup.h"
#include "support/door_state.h"
#include "support/door_test.h"
#include "support/host_files.h"

namespace vorn::test {

// A menu record whose every byte is set (a pattern that depends on the
// record's number), with its type, text and old hot key.
inline MenuRecord MenuItem(int n, std::uint8_t type, const std::string& text,
                           const std::string& hot_key = "XYZ") {
  MenuRecord r;
  for (std::size_t i = 0; i < r.size(); ++i) {
    r.bytes[i] = static_cast<std::uint8_t>(i * 13 + n * 31 + 1);
  }
  r.set_item_type(type);
  r.set_display_text(text);
  r.set_hot_key(hot_key);
  return r;
}

// The same record with the hot key as the door writes it: length 1 and the
// key; the other seven characters keep what they held.
inline MenuRecord WithHotKey(MenuRecord r, char key) {
  r.bytes[267] = 1;
  r.bytes[268] = static_cast<std::uint8_t>(key);
  return r;
}

// `n` action items of type 7 after a record 0 of type 0.
inline std::vector<MenuRecord> ActionMenu(int n) {
  std::vector<MenuRecord> menu = {MenuItem(0, 0, "menu header")};
  for (int i = 1; i <= n; ++i) menu.push_back(MenuItem(i, 7, "Item " + std::to_string(i)));
  return menu;
}

inline std::string ScreenRowText(int row) {
  std::string text;
  for (int col = 0; col < kScreenColumns; ++col) {
    text += static_cast<char>(Console().screen.Char(row, col));
  }
  return text;
}

class CustomiserTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    ResetCustomiser();
  }
  void TearDown() override {
    ResetCustomiser();  // closes the customiser's files
  }

  void WriteMenu(const std::vector<MenuRecord>& menu) { host.Write("LOGIN.MNU", Bytes(menu)); }
  std::string MenuBytes() const { return host.Read("LOGIN.MNU"); }

  // Starts the door on the host and opens the customiser's files as its
  // entry does, the configuration numbers given.
  void Enter(const std::string& cfg_numbers = "10\r\n5\r\n14\r\n7\r\n1\r\n") {
    WriteHost(host, caller);
    host.Write("VALDORIN.CFG", host.File("LOGIN.MNU") + "\r\n" + cfg_numbers);
    DoorModuleInit();
    DoorStartup();
    LoginCustomiserState& c = ChangeCustomiser();
    c.title_text.clear();  // the animation has its own test
    c.ra_env = host.path();
    c.home_dir = host.path() + "/";
    OpenCustomiserExitInfo();
    ReadCustomiserConfig();
    ASSERT_EQ(c.menu_file.Open(c.menu_file_name, FileAccess::ReadWrite, FileShare::Compat), 0);
  }

  TempDir host;
  CurrentDirScope cwd{host.path()};
  EnvScope ra{"RA", host.path().c_str()};
  ExitInfoRecord caller = SampleCaller();
};

}  // namespace vorn::test
