#include "chat/emsi_chat.h"

#include <string>
#include <string_view>

#include "chat/chat_text.h"
#include "console/console.h"
#include "input/key_input.h"
#include "link/fossil.h"
#include "platform/platform.h"
#include "platform/signals.h"
#include "state/door_context.h"
#include "term/encoder.h"
#include "term/text_device.h"
#include "util/control_bytes.h"
#include "util/strings.h"

namespace vorn {

namespace {

constexpr const char* kEnterChat = "**EMSI_CHTF5D4\r";
constexpr const char* kLeaveChat = "**EMSI_TCH3C60\r";
constexpr std::string_view kAccepted = "**EMSI_ACKA490\r";
constexpr std::string_view kRefused = "**EMSI_NAKEEC3\r";
static_assert(kAccepted.size() == kEmsiSequenceLength && kRefused.size() == kEmsiSequenceLength);
constexpr std::uint32_t kAnswerTicks = 182;  // about 10 seconds
constexpr int kSends = 3;

struct Side {
  std::string line;
  std::uint8_t row = 0;  // within the side's area, from 0
};

// The sysop's area is rows 2 to 11, the caller's rows 13 to 23.
void SelectArea(const Side& side, bool sysop) {
  if (sysop) {
    ConsoleWindow(1, 2, 80, 11);
  } else {
    ConsoleWindow(1, 13, 80, 23);
  }
  ConsoleGotoXY(static_cast<int>(side.line.size()) + 1, side.row + 1);
}

// The sysop's typing reaches both screens; the caller's own terminal shows
// his, so it goes to the local screen only.
void ToChannel(bool sysop, const std::string& text) {
  if (sysop) {
    OutWrite(text);
  } else {
    LocalWrite(text);
  }
}

// Waits for the caller's answer without reading the keyboard, until the
// answer's time is up (or midnight, which counts as that too), while the
// request goes out. This is not the idle wait, which brings the sysop's
// screen up to date: what the request has written is put there first.
void WaitForCaller(std::uint32_t sent_at) {
  if (Sys().display != nullptr) Sys().display->DrawNow();
  WakeTime wake(Sys().clock->Ticks());
  wake.AfterTicks(sent_at, kAnswerTicks + 1);
  wake.AfterTicks(sent_at, kTicksPerDay - sent_at % kTicksPerDay);
  WaitOnCallerLine(true, wake);
}

}  // namespace

EmsiAnswer Feed(EmsiAnswerScan& s, std::uint8_t b) {
  const char c = UpCaseChar(static_cast<char>(b));
  // Line noise before the answer is skipped up to the next "*"; a sequence
  // that is whole and no answer takes nothing more until it is given up.
  if (s.length < kEmsiSequenceLength && (s.length != 0 || c == '*')) s.chars[s.length++] = c;
  const std::string_view seen(s.chars.data(), s.length);
  if (seen == kAccepted) return EmsiAnswer::kAccepted;
  if (seen == kRefused) return EmsiAnswer::kRefused;
  return EmsiAnswer::kNone;
}

bool Valid(const EmsiAnswerScan& s) {
  return s.length <= kEmsiSequenceLength && (s.length == 0 || s.chars[0] == '*');
}

bool EmsiChatRequest(bool start) {
  OutWrite(":\b \b");
  bool send = true;
  int sends = 0;
  std::uint32_t sent_at = 0;
  EmsiAnswerScan scan;
  EmsiAnswer answer = EmsiAnswer::kNone;
  bool done = false;
  // A hang-up, a lost carrier or a request to end gives the exchange up:
  // the call monitor ends the call at the next poll.
  while (!done && !EndingSignalled() && (Door().local_mode || CarrierPresent())) {
    if (send) {
      OutWrite(start ? kEnterChat : kLeaveChat);
      sent_at = Sys().clock->Ticks();
      send = false;
    }
    if (CharWaiting()) {
      answer = Feed(scan, ReceiveChar());
      if (answer == EmsiAnswer::kAccepted) done = true;
    } else {
      WaitForCaller(sent_at);
    }
    const std::uint32_t now = Sys().clock->Ticks();
    if (now - sent_at > kAnswerTicks || now < sent_at || answer == EmsiAnswer::kRefused) {
      scan = EmsiAnswerScan{};
      answer = EmsiAnswer::kNone;
      if (++sends == kSends) {
        done = true;
      } else {
        send = true;
      }
    }
  }
  return answer == EmsiAnswer::kAccepted;
}

int EmsiChat() {
  if (!EmsiChatRequest(true)) return 2;

  const ConsoleState& con = Console();
  const int left = con.win_left, top = con.win_top, right = con.win_right, bottom = con.win_bottom;
  ClearScreen();
  ConsoleSetTextAttr(112);
  LocalWrite(Door().host_config.sysop_title());
  ConsoleClrEol();
  MoveCursor(1, 12);
  LocalWrite(Door().exitinfo.user_name());
  ConsoleClrEol();
  ConsoleSetTextAttr(3);

  Side sides[2];  // 0 the caller, 1 the sysop
  SelectArea(sides[1], true);
  std::uint8_t ending = 0;
  while (ending == 0) {
    const std::uint8_t key = GetKey();
    const bool sysop = KeyInput().last_key_local;
    Side& side = sides[sysop ? 1 : 0];
    SelectArea(side, sysop);
    if (sysop && (key == kCtrlS || key == kEsc)) {
      ending = key;
    } else if (key == 0x00) {
      GetKey();
    } else if (key == 0x07) {
      if (sysop) SendChar(0x07);
    } else if (key == 0x08) {
      if (!side.line.empty()) {
        ToChannel(sysop, "\b");
        LocalWrite(" \b");
        side.line.pop_back();
      }
    } else if (key == 0x0D) {
      ToChannel(sysop, "\r\n");
      side.line.clear();
      side.row = static_cast<std::uint8_t>(ConsoleWhereY() - 1);
    } else if (TypedText(key)) {
      if (side.line.size() >= 79) {
        // Without a blank the whole line stays where it is and a new one
        // begins.
        const std::string word = CarryLastWord(side.line, " ", &LocalWrite).value_or("");
        LocalWriteLn();
        LocalWrite(word);
        side.line = word;
        side.row = static_cast<std::uint8_t>(ConsoleWhereY() - 1);
      }
      ToChannel(sysop, std::string(1, static_cast<char>(key)));
      side.line.push_back(static_cast<char>(key));
    }
  }

  ConsoleWindow(left, top, right, bottom);
  ConsoleClrScr();
  EmsiChatRequest(false);
  ClearScreen();
  return ending == kCtrlS ? 1 : 0;
}

}  // namespace vorn
