#include "chat/chat_entry.h"

#include <string>

#include "chat/emsi_chat.h"
#include "chat/line_chat.h"
#include "chat/repaint.h"
#include "chat/split_chat.h"
#include "door/external.h"
#include "door/screen_save.h"
#include "input/status_line.h"
#include "platform/platform.h"
#include "platform/process.h"
#include "state/door_context.h"
#include "util/strings.h"

namespace vorn {

namespace {

bool EmsiChatOffered() {
  return Door().exitinfo.emsi_session() &&
         UpCase(Door().exitinfo.emsi_capabilities()).find("CHT") != std::string::npos;
}

}  // namespace

// The sysop starts a chat with Alt-C.
void ChatModuleInit() { ChangeDoor().key_hook_table[0x2E] = &RunChat; }

bool CallerCanSplitOrEmsi() {
  return Door().ansi_enabled || Door().avatar_enabled || EmsiChatOffered();
}

void RunChat() {
  const bool shift_held = (Sys().keyboard->ShiftFlags() & 0x03) != 0;
  if (Door().chat_active) return;

  std::unique_ptr<SavedScreen> screen = SaveScreen(1, 1, 80, 25);
  ChangeDoor().exitinfo.set_wants_chat(false);
  ShowStatusPage(Door().exitinfo.status_line_page() + 10);
  ChangeDoor().sysop_keys_enabled = true;
  const bool was_frozen = Door().time_frozen;
  ChangeDoor().time_frozen = true;
  ChangeDoor().chat_active = true;

  const bool graphics = Door().ansi_enabled || Door().avatar_enabled;
  int mode = 0;
  if (graphics) mode = 1;
  if (EmsiChatOffered()) mode = 2;
  bool special = true;

  const char* env = EnvironmentValue("VornChat");
  const std::string allowed = UpCase(env != nullptr ? env : "");
  if (!allowed.empty() && mode != 0) {
    special = (Door().ansi_enabled && allowed.find("ANS") != std::string::npos) ||
              (Door().avatar_enabled && allowed.find("AVT") != std::string::npos) ||
              (mode == 2 && allowed.find("EMSI") != std::string::npos);
  }
  if (mode == 0 || shift_held) special = false;

  const std::string external = Door().host_config.external_chat_command();
  if (!external.empty() && mode < 2 && !shift_held) {
    RunExternal(external);
  } else {
    for (;;) {
      int result;
      if (special && mode == 1) {
        result = SplitScreenChat();
      } else if (special && mode == 2) {
        result = EmsiChat();
      } else {
        result = LineChat();
      }
      if (result == 0) break;
      if (result == 1) special = !special;
      if (result == 2) mode = graphics ? 1 : 0;
    }
  }

  RestoreScreen(std::move(screen));
  RepaintCallerScreen();
  ChangeDoor().chat_active = false;
  ChangeDoor().time_frozen = was_frozen;
}

}  // namespace vorn
