#include "chat/line_chat.h"

#include <string>

#include "chat/chat_entry.h"
#include "chat/chat_text.h"
#include "console/console.h"
#include "console/scan_codes.h"
#include "door/startup.h"
#include "input/key_input.h"
#include "platform/ending.h"
#include "platform/files.h"
#include "rafiles/host_time.h"
#include "rafiles/language.h"
#include "state/door_context.h"
#include "term/text_device.h"
#include "util/control_bytes.h"
#include "util/strings.h"

namespace vorn {

namespace {

constexpr std::size_t kWrapAt = 79;
// The longest line the sysop types locally (the name of the capture log).
constexpr std::size_t kLocalLineMax = 79;

// The state of one line chat. It lives as long as the chat: an ending
// that unwinds the chat closes a capture log left open, with every line it
// was given.
struct LineChatState {
  // Starts as the sysop's side to match the colour LineChat writes before the first key.
  bool chat_last_side = true;  // true = sysop
  std::string line;
  TextFile capture;
};

void EndLocalLineIfNeeded() {
  if (ConsoleWhereX() != 1) LocalWriteLn();
}

void CaptureLine(LineChatState& chat, const std::string& text) {
  // Without an open log this does nothing, so callers need not ask first.
  if (!chat.capture.IsOpen()) return;
  CheckIo(chat.capture.WriteLine(text));
}

// A line typed on the local keyboard, echoed on the local screen only.
std::string ReadLocalLine() {
  std::string line;
  for (;;) {
    const std::uint8_t k = ReadLocalKeyByte();
    if (k == kExtendedKey) {
      ReadLocalKeyByte();
      continue;
    }
    if (k == kCr) break;
    if (k == kBs) {
      if (!line.empty()) {
        line.pop_back();
        LocalWrite("\b \b");
      }
      continue;
    }
    if (k < ' ' || line.size() >= kLocalLineMax) continue;
    line.push_back(static_cast<char>(k));
    LocalWrite(std::string(1, static_cast<char>(k)));
  }
  LocalWriteLn();
  return line;
}

void OpenCapture(LineChatState& chat) {
  EndLocalLineIfNeeded();
  LocalWrite("\xFE Logfilename: ");
  const std::string name = Trim(ReadLocalLine());
  if (name.empty()) {
    LocalWriteLn("\xFE CANCELED");
    return;
  }
  // The sysop names the file at his own keyboard; opening it is the job.
  if (FileExists(name) && chat.capture.OpenAppend(name) == 0) {
    LocalWriteLn("\xFE Appending to existing logfile.");
  } else if (!FileExists(name) && chat.capture.Create(name) == 0) {
    LocalWriteLn("\xFE Logfile created.");
  } else {
    LocalWriteLn("\xFE Error creating file.");
    return;
  }
  CaptureLine(chat, "");
  CaptureLine(chat,
              "\xFE Logfile opened at " + TimeOfDay(true) + " on " + FormatDate(TodayDate(), 4));
  CaptureLine(chat, "\xFE Chatting with user: " + Door().exitinfo.user_name());
  CaptureLine(chat, std::string(79, '\xC4'));
}

void CloseCapture(LineChatState& chat) {
  EndLocalLineIfNeeded();
  LocalWriteLn("\xFE Logfile closed.");
  // The unfinished line is logged but not cleared, because after ^A the chat goes on with it.
  CaptureLine(chat, chat.line);
  CheckIo(chat.capture.Close());
}

// The shared line reached its width: the last word moves to a new line.
void WrapLine(LineChatState& chat) {
  // A line of 79 characters ending in " tomorrow" keeps 71, the blank included, and carries 8
  // over. Without a blank or hyphen the whole line stays and an empty one begins.
  const std::optional<std::string> word = CarryLastWord(chat.line, " -", &OutWrite);
  OutWriteLn();
  // Logged only after the carried word is off the line, or that word would appear in the log
  // twice.
  CaptureLine(chat, chat.line);
  if (word) OutWrite(*word);
  chat.line = word.value_or("");
}

}  // namespace

int LineChat() {
  LineChatState chat;
  OutWriteLn();
  OutWriteLn();
  OutWriteLn(TextsTakenAtStartup().chat_start_text);
  LocalWriteLn("\xFE Press ^A for capture, or ^S for splitscreen chat.");
  OutWrite(kSysopChatColour);

  std::uint8_t ending = 0;
  while (ending == 0) {
    const std::uint8_t key = GetKey();
    const bool sysop = KeyInput().last_key_local;
    if (sysop != chat.chat_last_side) {
      OutWrite(sysop ? kSysopChatColour : kCallerChatColour);
      chat.chat_last_side = sysop;
    }
    if (key == kExtendedKey) {
      GetKey();
    } else if (key == kCtrlA) {
      if (!sysop) continue;
      if (chat.capture.IsOpen()) {
        CloseCapture(chat);
      } else {
        OpenCapture(chat);
      }
    } else if (key == kBel) {
      OutWrite("\a");
    } else if (key == kBs) {
      if (!chat.line.empty()) {
        OutWrite("\b \b");
        chat.line.pop_back();
      }
    } else if (key == kCr) {
      OutWriteLn();
      CaptureLine(chat, chat.line);
      chat.line.clear();
    } else if (key == kCtrlS) {
      if (sysop && CallerCanSplitOrEmsi()) ending = kCtrlS;
    } else if (key == kEsc) {
      if (sysop) ending = kEsc;
    } else if (TypedText(key) && key != kDel) {
      OutWrite(std::string(1, static_cast<char>(key)));
      chat.line.push_back(static_cast<char>(key));
      if (chat.line.size() >= kWrapAt) WrapLine(chat);
    }
  }

  if (chat.capture.IsOpen()) CloseCapture(chat);
  OutWriteLn();
  if (ending == kCtrlS) return 1;
  OutWriteLn(TextsTakenAtStartup().chat_end_text);
  return 0;
}

}  // namespace vorn
