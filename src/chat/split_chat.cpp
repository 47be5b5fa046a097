#include "chat/split_chat.h"

#include <array>
#include <string>

#include "chat/chat_text.h"
#include "console/scan_codes.h"
#include "input/key_input.h"
#include "link/fossil.h"
#include "state/door_context.h"
#include "term/encoder.h"
#include "term/text_device.h"
#include "util/control_bytes.h"
#include "util/strings.h"

namespace vorn {

namespace {

constexpr std::size_t kLineWidth = 79;
constexpr int kMaxLines = 11;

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
  if (Door().avatar_enabled) {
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

// The chat's frame: the sysop's title on the first row, the caller's name on
// the row between the two windows. `r` is the last row the caller can see.
void DrawFrame(int r) {
  ClearScreen();
  OutWrite("`a112:" + LiteralText(Door().host_config.sysop_title()));
  ClearToEndOfLine();
  OutWrite("`g1," + Num(r / 2 + 1) + ":" + LiteralText(Door().exitinfo.user_name()));
  ClearToEndOfLine();
  OutWrite("`a3:`g1,2:");
}

// An extended key: cursor moves inside the window, insert mode, delete.
void ExtendedKey(ChatWindow& w, std::uint8_t scan) {
  std::string& text = w.Current();
  switch (scan) {
    case scan::kHome: w.column = 0; break;
    case scan::kUp: if (w.line > 0) --w.line; break;
    case scan::kLeft: if (w.column > 0) --w.column; break;
    case scan::kRight: if (w.column < 78) ++w.column; break;
    case scan::kEnd: {
      // After the line's last character, but on a full line on that
      // character: the cursor never leaves columns 0 to 78.
      const std::size_t end = Trimmed(text).size();
      w.column = static_cast<std::uint8_t>(end < kLineWidth ? end : kLineWidth - 1);
      break;
    }
    case scan::kDown: ++w.line; break;
    case scan::kIns:
      w.insert = !w.insert;
      OutWrite("`g75," + Num(w.top + 1) + ":`a112:" + (w.insert ? "I" : " ") + "`a3:");
      break;
    case scan::kDel:
      text.erase(w.column, 1);
      text.push_back(' ');
      if (Door().avatar_enabled) {
        OutWrite("\x16\x0E");
      } else {
        OutWrite(Literal(Trimmed(text.substr(w.column))) + " ");
      }
      break;
    default: break;
  }
}

// Backspace: the character left of the cursor goes, the rest of the line
// moves left.
void Backspace(ChatWindow& w) {
  if (w.column == 0) return;
  std::string& text = w.Current();
  text.erase(w.column - 1, 1);
  text.push_back(' ');
  --w.column;
  if (Door().avatar_enabled) {
    OutWrite("`x-1:\x16\x0E");
  } else {
    OutWrite("`x-1:" + Literal(Trimmed(text.substr(w.column))) + " ");
  }
}

// A typed character, inserted or written over the one at the cursor. At the
// line's end the cursor goes to the next line, and the word being typed goes
// with it when the line holds a blank: answered, to be written there.
std::optional<std::string> TypeChar(ChatWindow& w, char ch) {
  std::string& text = w.Current();
  if (w.insert) {
    text.insert(text.begin() + w.column, ch);
    text.resize(kLineWidth);
    if (Door().avatar_enabled) {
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
  if (w.column < kLineWidth) return std::nullopt;
  if (Door().avatar_enabled && text.find(' ') != std::string::npos) OutWrite("\x16\x0E");
  std::optional<std::string> carried = CarryLastWord(text, " ", &OutWrite);
  if (carried) text.resize(kLineWidth, ' ');
  ++w.line;
  w.column = 0;
  return carried;
}

// After every key: the window scrolls when the cursor left its last line,
// and a carried word starts the new line.
void SettleWindow(ChatWindow& w, const std::optional<std::string>& carried) {
  if (w.top + w.line > w.bottom) Scroll(w);
  PlaceCursor(w);
  if (!carried) return;
  w.Current() = *carried;
  w.Current().resize(kLineWidth, ' ');
  w.column = static_cast<std::uint8_t>(carried->size());
  OutWrite(Literal(*carried));
}

}  // namespace

int SplitScreenChat() {
  const HookProc kept_up = KeyHook(scan::kUp);
  const HookProc kept_down = KeyHook(scan::kDown);
  SetKeyHook(scan::kUp, nullptr);
  SetKeyHook(scan::kDown, nullptr);

  int r = Door().exitinfo.screen_length() < 23 ? Door().exitinfo.screen_length() : 23;
  // Without a usable screen length the caller is taken to have the usual
  // 24 rows; the layout needs at least four.
  if (r < 4) r = 23;
  DrawFrame(r);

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
    if (sysop && (key == kCtrlS || key == kEsc)) {
      ending = key;
      break;
    }
    std::optional<std::string> carried;
    if (key == kExtendedKey) {
      ExtendedKey(w, GetKey());
    } else if (key == kBel) {
      SendChar(kBel);
    } else if (key == kBs) {
      Backspace(w);
    } else if (key == kCr) {
      w.column = 0;
      ++w.line;
    } else if (TypedText(key)) {
      carried = TypeChar(w, static_cast<char>(key));
    }
    SettleWindow(w, carried);
  }

  ClearScreen();
  SetKeyHook(scan::kUp, kept_up);
  SetKeyHook(scan::kDown, kept_down);
  return ending == kCtrlS ? 1 : 0;
}

}  // namespace vorn
