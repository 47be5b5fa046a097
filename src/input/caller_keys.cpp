// The caller's keys as they come off the line: a terminal's PC key codes,
// its ESC [ cursor sequences and its editing control keys become the PC's
// extended keys, each waiting as long as its sequence may take.
#include "input/caller_keys.h"

#include "console/scan_codes.h"
#include "input/delay.h"
#include "input/key_input.h"
#include "input/monitor.h"
#include "link/fossil.h"
#include "platform/platform.h"
#include "platform/signals.h"
#include "util/control_bytes.h"

namespace vorn {

namespace {

CallerKeyStep Keys(std::uint8_t a) { return {CallerKeyKind::kKeys, 1, {a, 0, 0}}; }
CallerKeyStep Keys(std::uint8_t a, std::uint8_t b) { return {CallerKeyKind::kKeys, 2, {a, b, 0}}; }
CallerKeyStep NeedByte() { return {CallerKeyKind::kNeedByte, 0, {0, 0, 0}}; }

// Control keys of the caller's terminal that stand for PC editing keys.
std::uint8_t CallerControlScan(std::uint8_t c) {
  switch (c) {
    case kCtrlA: return scan::kCtrlLeft;
    case kCtrlC: return scan::kPgDn;
    case kCtrlF: return scan::kCtrlRight;
    case kBel: return scan::kDel;  // Ctrl-G
    case kCtrlR: return scan::kPgUp;
    case kCtrlV: return scan::kIns;
    case kDel: return scan::kDel;
    default: return 0;
  }
}

// The final byte of a caller's ESC [ x cursor sequence as a scan code.
std::uint8_t CallerCursorScan(std::uint8_t x) {
  switch (x) {
    case 'A': return scan::kUp;
    case 'B': return scan::kDown;
    case 'C': return scan::kRight;
    case 'D': return scan::kLeft;
    case 'H': return scan::kHome;
    case 'K': return scan::kEnd;
    default: return 0;
  }
}

// Waits for the third byte of a caller's ESC [ for as long as it takes,
// while the call monitor keeps running, so that a lost carrier or an
// expired time still ends the call; and while the sysop's keys still act,
// so that a caller who sends ESC [ and nothing more cannot shield himself
// from the sysop's hang-up. (A sysop function that reads the caller's keys
// itself, a chat, takes that byte as its first key.)
void AwaitCallerByte() {
  while (!CharWaiting()) {
    MonitorCall();
    if (Sys().keyboard->KeyWaiting() && PollTakesLocalKeys()) {
      TakeLocalKey();
      continue;
    }
    ReleaseTimeSlice();
  }
}

// A terminal that sends PC codes sends a 00h's scan code at once: the line
// is looked at 255 times for it and no longer waited on.
bool PcPairFollows() {
  for (int i = 0; i < 255; ++i) {
    if (CharWaiting()) return true;
  }
  return false;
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

CallerKeyStep Feed(CallerKeyScan& s, std::uint8_t b) {
  using At = CallerKeyScan::At;
  const At at = s.at;
  s.at = At::kStart;
  switch (at) {
    case At::kStart:
      if (b == kNul) {
        s.at = At::kPcPair;
        return NeedByte();
      }
      if (b == kEsc) {
        s.at = At::kAfterEsc;
        return NeedByte();
      }
      if (const std::uint8_t code = CallerControlScan(b)) return Keys(kExtendedKey, code);
      return Keys(b);
    case At::kPcPair:
      return Keys(kExtendedKey, b);
    case At::kAfterEsc:
      if (b != '[') return Keys(kEsc, b);
      s.at = At::kAfterCsi;
      return NeedByte();
    case At::kAfterCsi:
      if (const std::uint8_t code = CallerCursorScan(b)) return Keys(kExtendedKey, code);
      return {CallerKeyKind::kKeys, 3, {kEsc, '[', b}};
  }
  return NeedByte();
}

CallerKeyStep Finish(CallerKeyScan& s) {
  using At = CallerKeyScan::At;
  const At at = s.at;
  s.at = At::kStart;
  switch (at) {
    case At::kAfterEsc: return Keys(kEsc);
    case At::kAfterCsi: return Keys(kEsc, '[');
    case At::kStart:
    case At::kPcPair:
      break;
  }
  return {CallerKeyKind::kKeys, 0, {0, 0, 0}};
}

bool Valid(const CallerKeyScan& s) {
  using At = CallerKeyScan::At;
  return s.at == At::kStart || s.at == At::kPcPair || s.at == At::kAfterEsc || s.at == At::kAfterCsi;
}

void TakeCallerByte(std::string& q) {
  CallerKeyScan scan;
  CallerKeyStep step = Feed(scan, ReceiveChar());
  while (step.kind == CallerKeyKind::kNeedByte) {
    bool follows = true;
    switch (scan.at) {
      case CallerKeyScan::At::kPcPair: follows = PcPairFollows(); break;
      case CallerKeyScan::At::kAfterEsc: follows = AwaitEscapeFollower(); break;
      case CallerKeyScan::At::kAfterCsi: AwaitCallerByte(); break;
      case CallerKeyScan::At::kStart: break;
    }
    step = follows ? Feed(scan, ReceiveChar()) : Finish(scan);
  }
  q.append(reinterpret_cast<const char*>(step.keys), step.count);
}

}  // namespace vorn
