#include <array>
#include <string>

#include "chat/chat.h"
#include "input/key_input.h"
#include "link/fossil.h"
#include "state/door_context.h"
#include "term/encoder.h"
#include "term/text_device.h"
#include "util/strings.h"

namespace vorn {

namespace {

constexpr std::size_t kLineWidth = 79;
constexpr int kMaxLines = 11;
constexpr std::uint8_t kCtrlS = 0x13;
constexpr std::uint8_t kEsc = 0x1B;

struct ChatWindow {
  bool insert = false;
  std::uint8_t top = 0;
  std::uint8_t bottom = 0;
  std::uint8_t column = 0;
  std::uint8_t line = 0;
  std::array<std::string, kMaxLines> lines;

  int LineCount() const { return bottom - top + 1; }
  std::string& Current() { return lines[line]; }
};

std::string Blank() { return std::string(kLineWidth, ' '); }

// Trailing blanks, tabs, NUL and 0xFF removed.
std::string Trimmed(const std::string& s) { return TrimRight(s); }

std::string Num(int v) { return NumberToText(v); }

void PlaceCursor(const ChatWindow& w) {
  OutWrite("`g" + Num(w.column + 1) + "," + Num(w.top + w.line + 2) + ":");
}

// Text typed by the sysop or the caller is written as it is; only the
// backtick needs doubling to stay a character.
std::string Literal(const std::string& s) { return LiteralText(s); }

void Scroll(ChatWindow& w) {
  if (door.avatar_enabled) {
    for (int k = 0; k + 1 < w.LineCount(); ++k) w.lines[k] = w.lines[k + 1];
    w.lines[w.LineCount() - 1] = Blank();
    --w.line;
    std::string cmd = "\x16\x0A";
    cmd.push_back('\x01');
    cmd.push_back(static_cast<char>(w.top + 2));
    cmd.push_back('\x01');
    cmd.push_back(static_cast<char>(w.bottom + 2));
    cmd.push_back('\x50');
    OutWrite(cmd);
    return;
  }
  // Five lines at a time keeps the redraws few on a slow line; a window of
  // fewer than six lines scrolls by all but its last line.
  const int n = w.LineCount();
  const int by = n > 5 ? 5 : (n > 1 ? n - 1 : 1);
  for (int k = 0; k < n; ++k) w.lines[k] = k + by < n ? w.lines[k + by] : Blank();
  w.line = static_cast<std::uint8_t>(w.line - by);
  for (int k = 0; k < n; ++k) {
    OutWrite("`g1," + Num(w.top + k + 2) + ":" + Literal(Trimmed(w.lines[k])));
    ClearToEndOfLine();
  }
}

}  // namespace

int SplitScreenChat() {
  HookProc kept_up = door.key_hook_table[0x48];
  HookProc kept_down = door.key_hook_table[0x50];
  door.key_hook_table[0x48] = nullptr;
  door.key_hook_table[0x50] = nullptr;

  int r = door.exitinfo.screen_length() < 23 ? door.exitinfo.screen_length() : 23;
  // Without a usable screen length the caller is taken to have the usual
  // 24 rows; the layout needs at least four.
  if (r < 4) r = 23;
  ClearScreen();
  OutWrite("`a112:" + LiteralText(door.host_config.sysop_title()));
  ClearToEndOfLine();
  OutWrite("`g1," + Num(r / 2 + 1) + ":" + LiteralText(door.exitinfo.user_name()));
  ClearToEndOfLine();
  OutWrite("`a3:`g1,2:");

  ChatWindow windows[2];  // 0 the caller, 1 the sysop
  windows[0].top = static_cast<std::uint8_t>(r / 2);
  windows[0].bottom = static_cast<std::uint8_t>(r - 2);
  windows[1].top = 0;
  windows[1].bottom = static_cast<std::uint8_t>(r / 2 - 2);
  for (ChatWindow& w : windows) w.lines.fill(Blank());

  std::uint8_t ending = 0;
  while (ending == 0) {
    const std::uint8_t key = GetKey();
    const bool sysop = KeyInput().last_key_local;
    ChatWindow& w = windows[sysop ? 1 : 0];
    PlaceCursor(w);
    std::string carried;
    bool has_carried = false;

    if (sysop && (key == kCtrlS || key == kEsc)) {
      ending = key;
      break;
    }
    if (key == 0x00) {
      const std::uint8_t scan = GetKey();
      std::string& text = w.Current();
      switch (scan) {
        case 0x47: w.column = 0; break;                                  // Home
        case 0x48: if (w.line > 0) --w.line; break;                      // Up
        case 0x4B: if (w.column > 0) --w.column; break;                  // Left
        case 0x4D: if (w.column < 78) ++w.column; break;                 // Right
        case 0x4F: {                                                     // End
          // After the line's last character, but on a full line on that
          // character: the cursor never leaves columns 0 to 78.
          const std::size_t end = Trimmed(text).size();
          w.column = static_cast<std::uint8_t>(end < kLineWidth ? end : kLineWidth - 1);
          break;
        }
        case 0x50: ++w.line; break;                                      // Down
        case 0x52:                                                       // Ins
          w.insert = !w.insert;
          OutWrite("`g75," + Num(w.top + 1) + ":`a112:" + (w.insert ? "I" : " ") + "`a3:");
          break;
        case 0x53:                                                       // Del
          text.erase(w.column, 1);
          text.push_back(' ');
          if (door.avatar_enabled) {
            OutWrite("\x16\x0E");
          } else {
            OutWrite(Literal(Trimmed(text.substr(w.column))) + " ");
          }
          break;
        default: break;
      }
    } else if (key == 0x07) {
      SendChar(0x07);
    } else if (key == 0x08) {
      if (w.column > 0) {
        std::string& text = w.Current();
        text.erase(w.column - 1, 1);
        text.push_back(' ');
        --w.column;
        if (door.avatar_enabled) {
          OutWrite("`x-1:\x16\x0E");
        } else {
          OutWrite("`x-1:" + Literal(Trimmed(text.substr(w.column))) + " ");
        }
      }
    } else if (key == 0x0D) {
      w.column = 0;
      ++w.line;
    } else if (key >= 32 && key != 96) {
      std::string& text = w.Current();
      const char ch = static_cast<char>(key);
      if (w.insert) {
        text.insert(text.begin() + w.column, ch);
        text.resize(kLineWidth);
        if (door.avatar_enabled) {
          OutWrite(std::string("\x16\x09") + Literal(std::string(1, ch)));
        } else {
          OutWrite(Literal(Trimmed(text.substr(w.column))));
        }
      } else {
        text[w.column] = ch;
        PlaceCursor(w);
        OutWrite(Literal(std::string(1, ch)));
      }
      ++w.column;
      if (w.column >= kLineWidth) {
        if (text.find(' ') != std::string::npos) {
          if (door.avatar_enabled) OutWrite("\x16\x0E");
          while (!text.empty() && text.back() != ' ') {
            carried.insert(carried.begin(), text.back());
            text.pop_back();
            OutWrite("\b \b");
          }
          has_carried = true;
          text.resize(kLineWidth, ' ');
        }
        ++w.line;
        w.column = 0;
      }
    }

    if (w.top + w.line > w.bottom) Scroll(w);
    PlaceCursor(w);
    if (has_carried) {
      w.Current() = carried;
      w.Current().resize(kLineWidth, ' ');
      w.column = static_cast<std::uint8_t>(carried.size());
      OutWrite(Literal(carried));
    }
  }

  ClearScreen();
  door.key_hook_table[0x48] = kept_up;
  door.key_hook_table[0x50] = kept_down;
  return ending == kCtrlS ? 1 : 0;
}

}  // namespace vorn
