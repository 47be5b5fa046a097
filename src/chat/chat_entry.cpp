/*
 * Runs the sysop's chat when Alt-C calls RunChat: it saves the screen, freezes the caller's time,
 * picks a kind of chat and puts everything back afterwards. Mode says the best chat the caller can
 * have (0 line, 1 split-screen, 2 EMSI), and special says whether to use it or the line chat. The
 * chats' return values change these two until one returns 0.
 */
#include "chat/chat_entry.h"

#include <string>

#include "chat/emsi_chat.h"
#include "chat/line_chat.h"
#include "chat/repaint.h"
#include "chat/split_chat.h"
#include "console/pc_key.h"
#include "console/scan_codes.h"
#include "door/external.h"
#include "door/screen_save.h"
#include "input/key_input.h"
#include "input/monitor.h"
#include "input/status_line.h"
#include "platform/platform.h"
#include "platform/process.h"
#include "state/door_context.h"
#include "util/strings.h"

namespace vorn {

namespace {

ChatEntryState state;

bool EmsiChatOffered() {
  return Door().exitinfo.emsi_session() &&
         UpCase(Door().exitinfo.emsi_capabilities()).find("CHT") != std::string::npos;
}

}  // namespace

bool ChatActive() { return state.chat_active; }
ChatEntryState& ChatEntryForTests() { return state; }
void ResetChat() { state = ChatEntryState{}; }

// The sysop starts a chat with Alt-C.
void ChatModuleInit() { SetKeyHook(scan::kAltC, &RunChat); }

bool CallerCanSplitOrEmsi() {
  return Door().ansi_enabled || Door().avatar_enabled || EmsiChatOffered();
}

void RunChat() {
  const bool shift_held = (Sys().keyboard->ShiftFlags() & kShiftFlagsEitherShift) != 0;
  // Alt-C during a chat does nothing; the check comes before the screen is saved or the time state
  // is touched.
  if (state.chat_active) return;

  std::unique_ptr<SavedScreen> screen = SaveScreen(1, 1, 80, 25);
  ClearWantsChat();
  ShowStatusPage(Redrawn(Door().exitinfo.status_line_page()));
  SetSysopKeysEnabled(true);
  // Remembered so that time already frozen before the chat stays frozen after it.
  const bool was_frozen = TimeFrozen();
  SetTimeFrozen(true);
  state.chat_active = true;

  const bool graphics = Door().ansi_enabled || Door().avatar_enabled;
  int mode = 0;
  if (graphics) mode = 1;
  if (EmsiChatOffered()) mode = 2;
  bool special = true;

  const char* env = EnvironmentValue("VornChat");
  const std::string allowed = UpCase(env != nullptr ? env : "");
  if (!allowed.empty() && mode != 0) {
    // A non-empty VornChat limits the special chats: with AVT alone, a caller who has only ANSI
    // starts in the line chat.
    special = (Door().ansi_enabled && allowed.find("ANS") != std::string::npos) ||
              (Door().avatar_enabled && allowed.find("AVT") != std::string::npos) ||
              (mode == 2 && allowed.find("EMSI") != std::string::npos);
  }
  if (mode == 0 || shift_held) special = false;

  const std::string external = Door().host_config.external_chat_command();
  // A caller with EMSI chat gets the built-in chat even when an external one is configured, and
  // holding Shift passes over the external one too.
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
      // 1 switches between the line chat and the special one; in mode 0 both settings lead to the
      // line chat.
      if (result == 1) special = !special;
      // 2 gives up EMSI and falls back to split-screen with graphics, else to the line chat.
      if (result == 2) mode = graphics ? 1 : 0;
    }
  }

  RestoreScreen(std::move(screen));
  RepaintCallerScreen();
  state.chat_active = false;
  SetTimeFrozen(was_frozen);
}

}  // namespace vorn
