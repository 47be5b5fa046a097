/*
 * Clears the framework's modules one after another, from the door context to the chat, and joins
 * the layers through InstallLayerHooks only once all of them have been reset.
 */
#include "app/reset.h"

#include "chat/chat_entry.h"
#include "console/console.h"
#include "door/default_hooks.h"
#include "door/fault_ending.h"
#include "door/startup.h"
#include "input/key_input.h"
#include "input/monitor.h"
#include "link/fossil.h"
#include "platform/signals.h"
#include "rafiles/language.h"
#include "state/door_context.h"
#include "term/avatar_layer.h"
#include "term/code_interpreter.h"
#include "term/display_file.h"
#include "term/encoder.h"
#include "term/info_codes.h"
#include "term/text_device.h"

namespace vorn {

void ResetFramework() {
  ResetDoorContext();
  ResetConsole();
  ResetFossil();
  ResetTextDevice();
  ResetCodeInterpreter();
  ResetEncoder();
  ResetLocalScreen();
  ResetInfoCodes();
  ResetDisplayFiles();
  ResetKeyInput();
  ResetKeyHooks();
  ResetMonitor();
  ResetMonitorHooks();
  ResetLanguage();
  ResetSignalFlags();
  DisarmFaultEnding();
  ResetStartupTexts();
  // Clears only the record of a running chat; the Alt-C hook is set by ChatModuleInit, which is
  // not called here.
  ResetChat();
  // The layers are joined as the door's module initialisation joins them.
  InstallLayerHooks();
}

}  // namespace vorn
