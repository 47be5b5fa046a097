// The caller's keys as they come off the line: a terminal's PC key codes,
// its ESC [ cursor sequences and its editing control keys become the PC's
// extended keys, each waiting as long as its sequence may take.
#include "input/caller_keys.h"

#include "input/delay.h"
#include "input/key_input.h"
#include "input/monitor.h"
#include "link/fossil.h"
#include "platform/platform.h"
#include "platform/signals.h"

namespace vorn {

namespace {

constexpr std::uint8_t kEsc = 0x1B;

void Append(std::string& queue, std::uint8_t a) { queue.push_back(static_cast<char>(a)); }
void Append(std::string& queue, std::uint8_t a, std::uint8_t b) {
  queue.push_back(static_cast<char>(a));
  queue.push_back(static_cast<char>(b));
}

// Control keys of the caller's terminal that stand for PC editing keys.
std::uint8_t CallerControlScan(std::uint8_t c) {
  switch (c) {
    case 0x01: return 0x73;  // Ctrl-A: Ctrl-Left
    case 0x03: return 0x51;  // Ctrl-C: PgDn
    case 0x06: return 0x74;  // Ctrl-F: Ctrl-Right
    case 0x07: return 0x53;  // Ctrl-G: Del
    case 0x12: return 0x49;  // Ctrl-R: PgUp
    case 0x16: return 0x52;  // Ctrl-V: Ins
    case 0x7F: return 0x53;  // DEL: Del
    default: return 0;
  }
}

// The final byte of a caller's ESC [ x cursor sequence as a scan code.
std::uint8_t CallerCursorScan(std::uint8_t x) {
  switch (x) {
    case 'A': return 0x48;  // Up
    case 'B': return 0x50;  // Down
    case 'C': return 0x4D;  // Right
    case 'D': return 0x4B;  // Left
    case 'H': return 0x47;  // Home
    case 'K': return 0x4F;  // End
    default: return 0;
  }
}

// Waits for the third byte of a caller's ESC [ for as long as it takes,
// while the call monitor keeps running, so that a lost carrier or an
// expired time still ends the call; and while the sysop's keys still act,
// so that a caller who sends ESC [ and nothing more cannot shield himself
// from the sysop's hang-up. (A sysop function that reads the caller's keys
// itself, a chat, takes that byte as its first key.)
std::uint8_t AwaitCallerByte() {
  while (!CharWaiting()) {
    MonitorCall();
    if (Sys().keyboard->KeyWaiting() && PollTakesLocalKeys()) {
      TakeLocalKey();
      continue;
    }
    ReleaseTimeSlice();
  }
  return ReceiveChar();
}

// The wait after a caller's ESC for what may follow it: about 100 ms, ended
// by the next byte. Polls nothing; what the door queued goes out meanwhile.
constexpr std::uint64_t kEscapeWaitMs = 100;

bool AwaitEscapeFollower() {
  Clock& clock = *Sys().clock;
  const std::uint64_t start = clock.ElapsedMs();
  while (!CharWaiting()) {
    const std::uint64_t waited = clock.ElapsedMs() - start;
    if (waited >= kEscapeWaitMs || !CarrierPresent() || EndingSignalled()) return false;
    WakeTime wake(clock.Ticks());
    wake.Within((kEscapeWaitMs - waited) * 1000);
    WaitOnCallerLine(true, wake);
  }
  return true;
}

}  // namespace

void TakeCallerByte(std::string& q) {
  const std::uint8_t c = ReceiveChar();
  if (c == 0x00) {
    // An extended key from a terminal that sends PC codes: its scan code
    // follows at once or not at all.
    for (int i = 0; i < 255; ++i) {
      if (CharWaiting()) {
        Append(q, 0x00, ReceiveChar());
        return;
      }
    }
    return;
  }
  if (c == kEsc) {
    if (!AwaitEscapeFollower()) {
      Append(q, kEsc);
      return;
    }
    const std::uint8_t b = ReceiveChar();
    if (b != '[') {
      Append(q, kEsc, b);
      return;
    }
    const std::uint8_t x = AwaitCallerByte();
    if (const std::uint8_t scan = CallerCursorScan(x)) {
      Append(q, 0x00, scan);
    } else {
      Append(q, kEsc, '[');
      Append(q, x);
    }
    return;
  }
  if (const std::uint8_t scan = CallerControlScan(c)) {
    Append(q, 0x00, scan);
    return;
  }
  Append(q, c);
}

}  // namespace vorn
