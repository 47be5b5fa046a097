// The local console's devices: the terminal renderer and keyboard on
// /dev/tty, or devices that show and read nothing.
#include "platform/tty_console.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/ending.h"
#include "platform/platform.h"
#include "platform/tty_display.h"
#include "platform/tty_keyboard.h"
#include "platform/tty_terminal.h"

namespace vorn {

namespace {

class NullKeyboard final : public Keyboard {
 public:
  bool KeyWaiting() override { return false; }
  // No key can ever come: a wait for one would never end, so the program
  // ends in order instead (the caller's record is written back).
  PcKey ReadKey() override { Halt(0); }
  std::uint8_t ShiftFlags() override { return 0; }
  std::uint64_t ViewEpoch() override { return 0; }
};

class NullDisplay final : public Display {
 public:
  void Refresh(bool) override {}
  void Suspend() override {}
  void Resume() override {}
};

}  // namespace

TtyConsole OpenTtyConsole() {
  TtyConsole console;
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return console;
  auto term = std::make_shared<TtyTerminal>();
  term->fd = fd;
  term->close_fd = true;
  if (!isatty(fd)) return console;
  auto display = std::make_unique<TtyDisplay>(term);
  if (!term->taken) return console;  // its modes could not be set
  console.display = std::move(display);
  console.keyboard = std::make_unique<TtyKeyboard>(term);
  return console;
}

std::unique_ptr<Keyboard> MakeNullKeyboard() { return std::make_unique<NullKeyboard>(); }
std::unique_ptr<Display> MakeNullDisplay() { return std::make_unique<NullDisplay>(); }

}  // namespace vorn
