// Arbitrary bytes through the whole output pipeline (AVATAR layer, code
// interpreter, information codes, the caller's line, the local renderer),
// as display files and language texts could bring them. After every write
// the local cursor must be inside the window and every buffer of the
// pipeline within its bound.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "console/console.h"
#include "input/key_input.h"
#include "platform/ending.h"
#include "remote_call.h"
#include "support/door_state.h"
#include "support/fake_platform.h"
#include "term/ansi_renderer.h"
#include "term/avatar_layer.h"
#include "term/code_interpreter.h"
#include "term/text_device.h"

using namespace vorn;

namespace {

void Require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "pipeline invariant broken: %s\n", what);
  std::abort();
}

void CheckInvariants() {
  const ConsoleState& con = Console();
  Require(con.win_left >= 1 && con.win_left <= con.win_right && con.win_right <= 80, "window columns");
  Require(con.win_top >= 1 && con.win_top <= con.win_bottom && con.win_bottom <= 25, "window rows");
  const int x = ConsoleWhereX();
  const int y = ConsoleWhereY();
  Require(x >= 1 && x <= con.win_right - con.win_left + 1, "cursor column inside the window");
  Require(y >= 1 && y <= con.win_bottom - con.win_top + 1, "cursor row inside the window");
  Require(TextDevice().position == 0, "device buffer handed over at the end of a write");
  Require(StopKeySet().size() <= kStopKeysMax, "stop-key set");
  Require(Valid(CodeInterpreter()), "code scanner");
  Require(CodeInterpreter().code.length <= kCodeBufferMax, "code buffer");
  Require(CodeInterpreter().command_length <= kCommandBufferMax, "command buffer");
  Require(AvatarState().length < kAvatarCommandMax, "AVATAR sequence buffer");
  Require(!AvatarState().expanding_pattern, "pattern expansion finished");
  Require(AnsiState().index >= 0 && AnsiState().index <= kAnsiParameterCount + 1,
          "ANSI parameter index");
  Require(KeyInput().local_key_queue.size() <= 255, "local key queue");
  Require(KeyInput().caller_key_queue.size() <= 255, "caller key queue");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  auto fake = std::make_unique<test::FakePlatform>();
  test::NewRemoteCall(*fake, 10000);

  // The first byte chooses the setting: the caller's terminal, the status
  // bar, stop keys and local mode; the second how the rest is cut into
  // write calls.
  const std::uint8_t setting = data[0];
  std::uint32_t cut = data[1] | 1u;
  data += 2;
  size -= 2;
  door.ansi_enabled = setting & 0x01;
  door.avatar_enabled = setting & 0x02;
  door.local_mode = setting & 0x10;
  door.exitinfo.set_status_line_page(10);
  if (setting & 0x04) {
    door.exitinfo.set_status_line_page(1);
    ConsoleWindow(1, 1, 80, 23);
  }
  test::OpenCallersLine();
  BindDoorDevice();
  if (setting & 0x08) SetStopKeys("sS");
  // Someone presses Enter whenever the door waits (Ctrl-A), and now and
  // then a stop key.
  int waits = 0;
  fake->clock.on_wait = [&] {
    if (fake->keyboard.keys.empty()) fake->keyboard.Type(++waits % 7 == 0 ? "s" : "\r");
  };

  try {
    while (size > 0) {
      cut = cut * 1103515245u + 12345u;
      const std::size_t n = std::min<std::size_t>(size, 1 + (cut >> 16) % 300);
      OutWrite(std::string_view(reinterpret_cast<const char*>(data), n));
      CheckInvariants();
      data += n;
      size -= n;
      if (fake->line.from_door.size() > (1u << 20)) fake->line.from_door.clear();
    }
  } catch (const DoorEnding&) {
    // A call ending (time used up) is a way for output to end.
  } catch (const std::runtime_error&) {
    // The fake devices ran out of script.
  }
  RestoreStandardStreams();
  return 0;
}
