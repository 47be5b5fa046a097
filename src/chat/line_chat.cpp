#include <string>

#include "chat/chat.h"
#include "input/key_input.h"
#include "platform/console.h"
#include "platform/ending.h"
#include "platform/files.h"
#include "rafiles/language.h"
#include "state/door_context.h"
#include "term/text_device.h"
#include "util/strings.h"

namespace vorn {

namespace {

constexpr std::uint8_t kCtrlA = 0x01;
constexpr std::uint8_t kCtrlS = 0x13;
constexpr std::uint8_t kEsc = 0x1B;
constexpr std::size_t kWrapAt = 79;

struct LineChatState {
  bool chat_last_side = true;  // true = sysop
  std::string line;
  TextFile capture;
};

LineChatState chat;

void EndLocalLineIfNeeded() {
  if (ConsoleWhereX() != 1) LocalWriteLn();
}

void CaptureLine(const std::string& text) {
  if (!chat.capture.IsOpen()) return;
  const int err = chat.capture.WriteLine(text);
  if (err != 0) RunError(err);
}

// A line typed on the local keyboard, echoed on the local screen only.
std::string ReadLocalLine() {
  std::string line;
  for (;;) {
    const std::uint8_t k = ReadLocalKeyByte();
    if (k == 0x00) {
      ReadLocalKeyByte();
      continue;
    }
    if (k == 0x0D) break;
    if (k == 0x08) {
      if (!line.empty()) {
        line.pop_back();
        LocalWrite("\b \b");
      }
      continue;
    }
    if (k < 0x20 || line.size() >= 79) continue;
    line.push_back(static_cast<char>(k));
    LocalWrite(std::string(1, static_cast<char>(k)));
  }
  LocalWriteLn();
  return line;
}

void OpenCapture() {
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
  CaptureLine("");
  CaptureLine("\xFE Logfile opened at " + TimeOfDay(true) + " on " + FormatDate(TodayDate(), 4));
  CaptureLine("\xFE Chatting with user: " + door.exitinfo.user_name());
  CaptureLine(std::string(79, '\xC4'));
}

void CloseCapture() {
  EndLocalLineIfNeeded();
  LocalWriteLn("\xFE Logfile closed.");
  CaptureLine(chat.line);
  const int err = chat.capture.Close();
  if (err != 0) RunError(err);
}

// The shared line reached its width: the last word moves to a new line.
void WrapLine() {
  std::string& line = chat.line;
  if (line.find_first_of(" -") != std::string::npos) {
    std::string word;
    while (!line.empty() && line.back() != ' ' && line.back() != '-') {
      word.insert(word.begin(), line.back());
      line.pop_back();
      OutWrite("\b \b");
    }
    OutWriteLn();
    CaptureLine(line);
    OutWrite(word);
    line = word;
  } else {
    OutWriteLn();
    CaptureLine(line);
    line.clear();
  }
}

}  // namespace

int LineChat() {
  chat.line.clear();
  OutWriteLn();
  OutWriteLn();
  OutWriteLn(door.chat_start_text);
  LocalWriteLn("\xFE Press ^A for capture, or ^S for splitscreen chat.");
  chat.chat_last_side = true;
  OutWrite(kSysopChatColour);

  std::uint8_t ending = 0;
  while (ending == 0) {
    const std::uint8_t key = GetKey();
    const bool sysop = KeyInput().last_key_local;
    if (sysop != chat.chat_last_side) {
      OutWrite(sysop ? kSysopChatColour : kCallerChatColour);
      chat.chat_last_side = sysop;
    }
    if (key == 0x00) {
      GetKey();
    } else if (key == kCtrlA) {
      if (!sysop) continue;
      if (chat.capture.IsOpen()) {
        CloseCapture();
      } else {
        OpenCapture();
      }
    } else if (key == 0x07) {
      OutWrite("\a");
    } else if (key == 0x08) {
      if (!chat.line.empty()) {
        OutWrite("\b \b");
        chat.line.pop_back();
      }
    } else if (key == 0x0D) {
      OutWriteLn();
      CaptureLine(chat.line);
      chat.line.clear();
    } else if (key == kCtrlS) {
      if (sysop && CallerCanSplitOrEmsi()) ending = kCtrlS;
    } else if (key == kEsc) {
      if (sysop) ending = kEsc;
    } else if ((key >= 32 && key <= 95) || (key >= 97 && key <= 126) || key >= 128) {
      // The backtick is never taken, so neither side can write inline codes.
      OutWrite(std::string(1, static_cast<char>(key)));
      chat.line.push_back(static_cast<char>(key));
      if (chat.line.size() >= kWrapAt) WrapLine();
    }
  }

  if (chat.capture.IsOpen()) CloseCapture();
  OutWriteLn();
  if (ending == kCtrlS) return 1;
  OutWriteLn(door.chat_end_text);
  return 0;
}

std::string LiteralText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto b = static_cast<std::uint8_t>(c);
    switch (b) {
      case 0x01: case 0x06: case 0x07: case 0x08: case 0x0A: case 0x0B: case 0x0C:
      case 0x0D: case 0x16: case 0x17: case 0x18: case 0x19: case 0x1A: case 0x1B:
        break;
      case '`':
        out += "``";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

}  // namespace vorn
