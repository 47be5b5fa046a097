#include "input/key_input.h"

#include <array>

#include "input/delay.h"
#include "input/monitor.h"
#include "input/status_line.h"
#include "link/fossil.h"
#include "platform/platform.h"
#include "platform/signals.h"
#include "state/door_context.h"

namespace vorn {

namespace {

KeyInputState state;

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

void TakeLocalKey();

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

void TakeCallerByte() {
  std::string& q = state.caller_key_queue;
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

void TakeLocalKey() {
  const PcKey key = Sys().keyboard->ReadKey();
  if (key.ascii != 0) {
    Append(state.local_key_queue, key.ascii);
    return;
  }
  const std::uint8_t sc = key.scan;
  const bool page_key = sc >= 0x3B && sc <= 0x44;                       // F1..F10
  const bool direct_page = (sc >= 0x3B && sc <= 0x41) || sc == 0x44;  // F1..F7, F10
  if (!direct_page) {
    HookProc hook = sc < kKeyHookCount ? door.key_hook_table[sc] : nullptr;
    if (hook != nullptr && door.sysop_keys_enabled) {
      // A sysop function runs with the other sysop keys off and without the
      // stop keys of the output it interrupted (the runner the door installs
      // takes them away).
      door.sysop_keys_enabled = false;
      if (door.sysop_key_runner != nullptr) {
        door.sysop_key_runner(hook);
      } else {
        hook();
      }
      door.sysop_keys_enabled = true;
    } else if (sc != 0x42 && sc != 0x43) {  // F8 and F9 only select pages
      Append(state.local_key_queue, 0x00, sc);
    }
  }
  if (page_key) ShowStatusPage(sc - 0x3A + 10);
}

// Before a prompt's read waits on the keyboard alone: what the door wrote
// before it (a chat's echo, the text above the prompt) goes out now, and
// while the line still holds some of it the wait also sends it as the line
// takes it, so that the caller does not wait for the sysop's key to see it.
void AwaitLocalKeyWhileSending() {
  Keyboard& keyboard = *Sys().keyboard;
  Link* link = CurrentLink();
  RefreshLine();
  while (link != nullptr && link->HoldsOutput() && CarrierPresent() && !keyboard.KeyWaiting() &&
         !EndingSignalled()) {
    WakeTime wake(Sys().clock->Ticks());
    WaitSet fds;
    fds.key_fd = keyboard.WaitFd();
    wake.Within(keyboard.NextLookInUs());
    WatchCallerLine(false, fds, wake);
    Sys().clock->WaitForInput(fds, wake);
    keyboard.Pump();
    RefreshLine();
  }
}

}  // namespace

KeyInputState& KeyInput() { return state; }

void ResetKeyInput() { state = KeyInputState{}; }

bool LocalKeyWaiting() { return state.local_pending_scan >= 0 || Sys().keyboard->KeyWaiting(); }

std::uint8_t ReadLocalKeyByte() {
  if (state.local_pending_scan >= 0) {
    const std::uint8_t scan = static_cast<std::uint8_t>(state.local_pending_scan);
    state.local_pending_scan = -1;
    return scan;
  }
  // The prompts that read here wait past the idle wait, which is where the
  // sysop's terminal is otherwise brought up to date: what they have drawn,
  // and the echo of each key typed so far, is put on it before the wait.
  if (Sys().display != nullptr) Sys().display->DrawNow();
  AwaitLocalKeyWhileSending();
  const PcKey key = Sys().keyboard->ReadKey();
  if (key.ascii == 0) state.local_pending_scan = key.scan;
  // The monitor did not run while the prompt waited: the time until now is
  // counted, and the key the sysop typed starts the idle count afresh, as any
  // key from either side does.
  if (door.door_started) ResumeMonitor();
  return key.ascii;
}

bool PollTakesLocalKeys() { return state.local_key_queue.size() < kKeyQueueFillLimit; }

bool PollTakesCallerBytes() {
  return !door.local_mode && state.caller_key_queue.size() < kKeyQueueFillLimit;
}

bool PollInput() {
  if (!door.door_started) return LocalKeyWaiting();
  MonitorCall();
  if (Sys().display != nullptr) Sys().display->Refresh(false);

  state.keyboard_epoch = Sys().keyboard->ViewEpoch();
  state.line_epoch = LineViewEpoch();
  state.took_input = false;
  if (Sys().keyboard->KeyWaiting() && PollTakesLocalKeys()) {
    TakeLocalKey();
    state.took_input = true;
  }
  if (PollTakesCallerBytes() && CharWaiting()) {
    TakeCallerByte();
    state.took_input = true;
  }
  const bool result = !state.local_key_queue.empty() || !state.caller_key_queue.empty();
  if (result) RestartIdleCount();
  CheckInactivity();
  return result;
}

bool InputMayHaveChanged() {
  if (!door.door_started || state.took_input) return true;
  return Sys().keyboard->ViewEpoch() != state.keyboard_epoch ||
         LineViewEpoch() != state.line_epoch;
}

std::uint8_t GetKey() {
  if (!door.door_started) return ReadLocalKeyByte();
  while (!PollInput()) ReleaseTimeSlice();
  if ((state.caller_pair_pending && !state.caller_key_queue.empty()) ||
      state.local_key_queue.empty()) {
    state.caller_pair_pending = false;
    const std::uint8_t k = static_cast<std::uint8_t>(state.caller_key_queue.front());
    if (k == 0x00 && state.caller_key_queue.size() > 1) state.caller_pair_pending = true;
    state.caller_key_queue.erase(0, 1);
    state.last_key_local = false;
    return k;
  }
  const std::uint8_t k = static_cast<std::uint8_t>(state.local_key_queue.front());
  state.local_key_queue.erase(0, 1);
  state.last_key_local = true;
  return k;
}

std::uint8_t WaitKeyIn(const std::string& keys) {
  for (;;) {
    std::uint8_t k = GetKey();
    if (k == 0x00) GetKey();
    if (keys.find(static_cast<char>(k)) != std::string::npos) return k;
  }
}

void PushBackKey(std::uint8_t key, bool local) {
  std::string& q = local ? state.local_key_queue : state.caller_key_queue;
  q.insert(q.begin(), static_cast<char>(key));
}

std::string_view KeyName(std::uint8_t scan) {
  static const std::array<std::string_view, 141> names = [] {
    std::array<std::string_view, 141> n{};
    n[0x03] = "Ctrl-2";
    n[0x0F] = "Shift-Tab";
    const char* row1[] = {"Alt-Q", "Alt-W", "Alt-E", "Alt-R", "Alt-T",
                          "Alt-Y", "Alt-U", "Alt-I", "Alt-O", "Alt-P"};
    for (int i = 0; i < 10; ++i) n[0x10 + i] = row1[i];
    const char* row2[] = {"Alt-A", "Alt-S", "Alt-D", "Alt-F", "Alt-G",
                          "Alt-H", "Alt-J", "Alt-K", "Alt-L"};
    for (int i = 0; i < 9; ++i) n[0x1E + i] = row2[i];
    const char* row3[] = {"Alt-Z", "Alt-X", "Alt-C", "Alt-V", "Alt-B", "Alt-N", "Alt-M"};
    for (int i = 0; i < 7; ++i) n[0x2C + i] = row3[i];
    const char* fkeys[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10"};
    for (int i = 0; i < 10; ++i) n[0x3B + i] = fkeys[i];
    n[0x47] = "Home";
    n[0x48] = "Up";
    n[0x49] = "PgUp";
    n[0x4B] = "Left";
    n[0x4D] = "Right";
    n[0x4F] = "End";
    n[0x50] = "Down";
    n[0x51] = "PgDn";
    n[0x52] = "Ins";
    n[0x53] = "Del";
    const char* shift_f[] = {"Shift-F1", "Shift-F2", "Shift-F3", "Shift-F4", "Shift-F5",
                             "Shift-F6", "Shift-F7", "Shift-F8", "Shift-F9", "Shift-F10"};
    const char* ctrl_f[] = {"Ctrl-F1", "Ctrl-F2", "Ctrl-F3", "Ctrl-F4", "Ctrl-F5",
                            "Ctrl-F6", "Ctrl-F7", "Ctrl-F8", "Ctrl-F9", "Ctrl-F10"};
    const char* alt_f[] = {"Alt-F1", "Alt-F2", "Alt-F3", "Alt-F4", "Alt-F5",
                           "Alt-F6", "Alt-F7", "Alt-F8", "Alt-F9", "Alt-F10"};
    for (int i = 0; i < 10; ++i) {
      n[0x54 + i] = shift_f[i];
      n[0x5E + i] = ctrl_f[i];
      n[0x68 + i] = alt_f[i];
    }
    const char* ctrl_keys[] = {"Ctrl-PrtScr", "Ctrl-Left", "Ctrl-Right",
                               "Ctrl-End",    "Ctrl-PgDn", "Ctrl-Home"};
    for (int i = 0; i < 6; ++i) n[0x72 + i] = ctrl_keys[i];
    const char* alt_digits[] = {"Alt-1", "Alt-2", "Alt-3", "Alt-4", "Alt-5", "Alt-6",
                                "Alt-7", "Alt-8", "Alt-9", "Alt-0", "Alt--", "Alt-="};
    for (int i = 0; i < 12; ++i) n[0x78 + i] = alt_digits[i];
    n[0x84] = "Ctrl-PgUp";
    const char* f11[] = {"F11", "F12", "Shift-F11", "Shift-F12",
                         "Ctrl-F11", "Ctrl-F12", "Alt-F11", "Alt-F12"};
    for (int i = 0; i < 8; ++i) n[0x85 + i] = f11[i];
    return n;
  }();
  if (scan < 3 || scan > 140) return {};
  return names[scan];
}

}  // namespace vorn
