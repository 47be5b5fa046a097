#include "input/key_input.h"

#include "console/scan_codes.h"
#include "input/caller_keys.h"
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
SysopKeyHooks hooks;

void Append(std::string& queue, std::uint8_t a) { queue.push_back(static_cast<char>(a)); }
void Append(std::string& queue, std::uint8_t a, std::uint8_t b) {
  queue.push_back(static_cast<char>(a));
  queue.push_back(static_cast<char>(b));
}

}  // namespace

void TakeLocalKey() {
  const PcKey key = Sys().keyboard->ReadKey();
  if (key.ascii != 0) {
    Append(state.local_key_queue, key.ascii);
    return;
  }
  const std::uint8_t sc = key.scan;
  const bool page_key = sc >= scan::kF1 && sc <= scan::kF10;
  // F1 to F7 and F10 only show their page; F8 and F9 may be sysop keys.
  const bool direct_page = (sc >= scan::kF1 && sc <= scan::kF7) || sc == scan::kF10;
  if (!direct_page) {
    HookProc hook = KeyHook(sc);
    if (hook != nullptr && hooks.sysop_keys_enabled) {
      // A sysop function runs with the other sysop keys off and without the
      // stop keys of the output it interrupted (the runner the door installs
      // takes them away).
      hooks.sysop_keys_enabled = false;
      if (hooks.sysop_key_runner != nullptr) {
        hooks.sysop_key_runner(hook);
      } else {
        hook();
      }
      hooks.sysop_keys_enabled = true;
    } else if (sc != scan::kF8 && sc != scan::kF9) {  // F8 and F9 only select pages
      Append(state.local_key_queue, kExtendedKey, sc);
    }
  }
  if (page_key) ShowStatusPage(Redrawn(sc - scan::kF1 + 1));
}

namespace {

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

const KeyInputState& KeyInput() { return state; }
KeyInputState& KeyInputForTests() { return state; }

void ResetKeyInput() { state = KeyInputState{}; }

const SysopKeyHooks& KeyHooks() { return hooks; }

HookProc KeyHook(int scan) {
  return scan >= 0 && scan < kKeyHookCount ? hooks.key_hook_table[scan] : nullptr;
}

void SetKeyHook(int scan, HookProc hook) {
  if (scan >= 0 && scan < kKeyHookCount) hooks.key_hook_table[scan] = hook;
}

void ClearKeyHooks() { hooks.key_hook_table.fill(nullptr); }
void SetSysopKeysEnabled(bool on) { hooks.sysop_keys_enabled = on; }
void SetSysopKeyRunner(SysopKeyRunnerProc runner) { hooks.sysop_key_runner = runner; }
void ResetKeyHooks() { hooks = SysopKeyHooks{}; }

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
  if (Door().door_started) ResumeMonitor();
  return key.ascii;
}

bool PollTakesLocalKeys() { return state.local_key_queue.size() < kKeyQueueFillLimit; }

bool PollTakesCallerBytes() {
  return !Door().local_mode && state.caller_key_queue.size() < kKeyQueueFillLimit;
}

bool PollInput() {
  if (!Door().door_started) return LocalKeyWaiting();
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
    TakeCallerByte(state.caller_key_queue);
    state.took_input = true;
  }
  const bool result = !state.local_key_queue.empty() || !state.caller_key_queue.empty();
  if (result) RestartIdleCount();
  CheckInactivity();
  return result;
}

bool InputMayHaveChanged() {
  if (!Door().door_started || state.took_input) return true;
  return Sys().keyboard->ViewEpoch() != state.keyboard_epoch ||
         LineViewEpoch() != state.line_epoch;
}

std::uint8_t GetKey() {
  if (!Door().door_started) return ReadLocalKeyByte();
  while (!PollInput()) ReleaseTimeSlice();
  if ((state.caller_pair_pending && !state.caller_key_queue.empty()) ||
      state.local_key_queue.empty()) {
    state.caller_pair_pending = false;
    const std::uint8_t k = static_cast<std::uint8_t>(state.caller_key_queue.front());
    if (k == kExtendedKey && state.caller_key_queue.size() > 1) state.caller_pair_pending = true;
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
    if (k == kExtendedKey) GetKey();
    if (keys.find(static_cast<char>(k)) != std::string::npos) return k;
  }
}

void PushBackKey(std::uint8_t key, bool local) {
  std::string& q = local ? state.local_key_queue : state.caller_key_queue;
  q.insert(q.begin(), static_cast<char>(key));
}

}  // namespace vorn
