// Another node's message file on arbitrary bytes, shown to a caller whose
// terminal knows no colour codes: whatever it holds, what reaches him is
// text and line ends only (no control byte, no escape), the door runs no
// command, shows no file, keeps the line up, shows the messages once and
// removes the file. The first byte picks the caller's terminal (plain,
// ANSI, AVATAR) and whether commands in text are allowed; the rest is the
// file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/ending.h"
#include "platform/files.h"
#include "remote_call.h"
#include "support/door_state.h"
#include "support/fake_platform.h"
#include "support/temp_dir.h"
#include "term/display_file.h"
#include "term/encoder.h"
#include "term/node_messages.h"
#include "term/text_device.h"

using namespace vorn;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

struct Setup {
  test::TempDir dir;
  test::FakePlatform fake;
  // A file a message might try to show: its Ctrl-B reaches the caller only
  // through a display, never from a message.
  Setup() { dir.Write("SECRET.ASC", "SE\x02" "CRET"); }
};

// What a plain caller may receive: text, line ends, and the door's own
// clear screen (an AVATAR clear, which plain callers are sent too).
bool TextOnly(const std::string& sent, const std::string& clear) {
  std::string rest = sent;
  for (std::size_t at; (at = rest.find(clear)) != std::string::npos;) rest.erase(at, clear.size());
  for (const char c : rest) {
    const auto b = static_cast<unsigned char>(c);
    if ((b < 0x20 && b != '\r' && b != '\n') || b == 0x7F) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Setup* setup = new Setup;
  if (size < 1) return 0;
  const std::uint8_t flags = data[0];
  const std::string message(reinterpret_cast<const char*>(data + 1), size - 1);

  test::FakePlatform& fake = setup->fake;
  test::NewRemoteCall(fake, 30);
  fake.clock.on_wait = [&fake] { fake.keyboard.Type("\r"); };
  door.ra_dir = setup->dir.path() + "/";
  door.program_dir = setup->dir.path() + "/";
  door.host_config.set_multi_line(true);
  door.host_config.set_text_dos_commands(flags & 4);
  door.node_number = 3;
  door.ansi_enabled = flags & 1;
  door.avatar_enabled = flags & 2;
  try {
    test::OpenCallersLine();
    BindDoorDevice();
    ClearScreen();  // no file yet: what a clear alone sends
    const std::string clear = fake.line.from_door;
    fake.line.from_door.clear();
    setup->dir.Write("NODE3.RA", message);
    ShowNodeMessages();
    Check(!FileExists(setup->dir.File("NODE3.RA")));
    Check(fake.runner.runs.empty());
    Check(fake.line.dtr);
    Check(fake.line.from_door.find("SE\x02" "CRET") == std::string::npos);
    if (!door.ansi_enabled && !door.avatar_enabled) Check(TextOnly(fake.line.from_door, clear));
    if (door.ansi_enabled && !door.avatar_enabled) {
      // Colours only: every escape starts a colour sequence.
      for (std::size_t at = fake.line.from_door.find('\x1b'); at != std::string::npos;
           at = fake.line.from_door.find('\x1b', at + 1)) {
        Check(fake.line.from_door.compare(at, 2, "\x1b[") == 0);
      }
    }
  } catch (const DoorEnding&) {
    // The time running out during a wait ends the call.
  }
  return 0;
}
