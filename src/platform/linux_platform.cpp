#include "platform/linux_platform.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/clock.h"
#include "platform/link_open.h"
#include "platform/platform.h"
#include "platform/runner.h"
#include "platform/seeded_random.h"
#include "platform/signals.h"
#include "platform/tty_console.h"

namespace vorn {

namespace {

// The devices live as long as the process: the exit procedure and the
// terminal's restoration run after main's body has ended.
struct LinuxDevices {
  std::unique_ptr<Display> display;
  std::unique_ptr<Keyboard> keyboard;
  std::unique_ptr<Clock> clock;
  std::unique_ptr<ProgramRunner> runner;
  std::unique_ptr<RandomSource> random;
};

LinuxDevices& Devices() {
  static LinuxDevices devices;
  return devices;
}

bool HasControllingTerminal() {
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// Seeded from the system's random device when it is first asked, so that
// no two calls give the same noise; only the sysop's line-noise key asks,
// and a door that never needs the device does not wait for it at its start.
class SystemSeededRandom : public RandomSource {
 public:
  int Below(int n) override {
    if (!seeded_) {
      generator_.Seed(std::random_device{}());
      seeded_ = true;
    }
    return generator_.Below(n);
  }

 private:
  SeededRandom generator_{0};
  bool seeded_ = false;
};

std::unique_ptr<Link> NoLink(int port, std::string& error) {
  error = "no line is opened here";
  return nullptr;
}

void Install(bool want_tty, bool open_lines) {
  LinuxDevices& d = Devices();
  if (want_tty) {
    TtyConsole tty = OpenTtyConsole();
    d.display = std::move(tty.display);
    d.keyboard = std::move(tty.keyboard);
  }
  if (!d.display || !d.keyboard) {
    d.display = MakeNullDisplay();
    d.keyboard = MakeNullKeyboard();
  }
  d.clock = MakeLinuxClock();
  d.runner = MakeLinuxRunner(d.display.get());
  d.random = std::make_unique<SystemSeededRandom>();

  ChangePlatform().display = d.display.get();
  ChangePlatform().keyboard = d.keyboard.get();
  ChangePlatform().clock = d.clock.get();
  ChangePlatform().runner = d.runner.get();
  ChangePlatform().random = d.random.get();
  ChangePlatform().open_link = open_lines ? &OpenLinuxLink : &NoLink;
  ChangePlatform().caller_charset = &LinuxCallerCharset;
  if (open_lines) InstallSignalHandlers();
}

}  // namespace

bool ConsoleOnTerminal() {
  // VORN_CONSOLE=none keeps the screen buffer to itself; tty (the default
  // when the process has a controlling terminal) shows it there. A value of
  // tty without a terminal to show it on falls back to none.
  const char* console = std::getenv("VORN_CONSOLE");
  return console != nullptr && *console != '\0' ? std::strcmp(console, "none") != 0
                                                 : HasControllingTerminal();
}

void InstallLinuxPlatform() { Install(ConsoleOnTerminal(), true); }

void InstallQuietLinuxPlatform() { Install(false, false); }

}  // namespace vorn
