// Display files with inline and information codes on arbitrary bytes. The
// first byte picks the caller's terminal, paging and stop keys, the second
// the page length; the rest is the file. Keys the door waits for are Enter.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/ending.h"
#include "remote_call.h"
#include "support/door_state.h"
#include "support/fake_platform.h"
#include "support/temp_dir.h"
#include "term/display_file.h"
#include "term/page_count.h"
#include "term/text_device.h"

using namespace vorn;

namespace {

struct Setup {
  test::TempDir dir;
  test::FakePlatform fake;
  Setup() {
    dir.Write("prog/INNER.ASC", "inner \x06" "A \x0b" "G\r\n");
    dir.Write("msg/MSGINFO.BBS", std::string("\x01\x00\x09\x00\x05\x00", 6));
    dir.Write("start/FGROUPS.RA", std::string(153 * 2, 'g'));
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Setup* setup = new Setup;
  if (size < 2) return 0;
  const std::uint8_t flags = data[0];
  const std::uint8_t length = data[1];
  setup->dir.Write("prog/FUZZ.ASC", std::string(reinterpret_cast<const char*>(data + 2), size - 2));

  // The page count over the file's bytes, a new page begun whenever one is
  // full, as the pause's Enter begins one: every state it is in is valid.
  PageCount page;
  page.rows = length < 2 ? 2 : length;
  for (std::size_t i = 2; i < size; ++i) {
    if (Feed(page, data[i]) == PageStep::kPageFull) page.row = 1;
    if (!Valid(page)) std::abort();
  }

  test::FakePlatform& fake = setup->fake;
  test::NewRemoteCall(fake, 30);
  fake.clock.on_wait = [&fake] { fake.keyboard.Type("\r"); };
  door.program_dir = setup->dir.File("prog") + "/";
  door.start_dir = setup->dir.File("start") + "/";
  door.ra_dir = setup->dir.File("ra") + "/";
  door.host_config.set_message_base_dir(setup->dir.File("msg"));
  door.exitinfo.set_user_name("Fuzz User");
  door.exitinfo.set_screen_length(length);
  door.exitinfo.set_file_group(1);
  door.ansi_enabled = flags & 1;
  door.avatar_enabled = flags & 2;
  try {
    test::OpenCallersLine();
    BindDoorDevice();
    ShowDisplayFile("FUZZ", (flags & 4) ? "sS" : "", (flags & 8) ? 1 : 0);
    if (DisplayInProgress()) std::abort();
  } catch (const DoorEnding&) {
    // A hang-up code or the time running out ends the call.
  }
  return 0;
}
