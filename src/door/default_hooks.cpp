#include "door/default_hooks.h"

#include <utility>

#include "console/console.h"
#include "door/external.h"
#include "door/screen_save.h"
#include "input/key_input.h"
#include "link/fossil.h"
#include "rafiles/language.h"
#include "state/door_context.h"
#include "term/text_device.h"
#include "util/strings.h"

namespace vorn {

void DefaultMinuteHook(std::uint16_t m) {
  if (m >= 1 && m <= 3) {
    OutWriteLn(GetLanguageText(65) + " " + NumberToText(m) + " " + GetLanguageText(40) + "!\a");
  } else if (m == 0) {
    OutWriteLn(GetLanguageText(64));
    DrainOutput();
  }
}

bool DefaultIdleHook(std::uint16_t n) {
  if (n == 3) {
    OutWriteLn(GetLanguageText(67) + "\a");
  } else if (n >= 4) {
    OutWriteLn(GetLanguageText(66) + "\a");
    DrainOutput();
  }
  // Four minutes or more: a report that comes late (the door was stopped
  // meanwhile) and skips the fourth minute still ends the call, which would
  // otherwise hold the node until the count came round again.
  return n >= 4;
}

void RunCommandInText(const std::string& command) {
  // Width 80 plus height 25 makes 105, the sum by which RestoreScreen also shows the status page
  // again.
  auto saved = SaveScreen(1, 1, 80, 25);
  ConsoleClrScr();
  RunExternal(command);
  RestoreScreen(std::move(saved));
}

void InstallLayerHooks() {
  SetSysopKeyRunner(&RunWithoutStopKeys);
  ChangeDoor().text_command_hook = &RunCommandInText;
}

}  // namespace vorn
