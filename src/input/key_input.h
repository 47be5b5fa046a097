// Keys from the sysop's keyboard and the caller's line, merged into one
// stream; the poll that every wait of the door goes through.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vorn {

// A sysop function a key runs from inside whatever wait polls the keyboard.
using HookProc = void (*)();
// How a hook is run: the door has the output device run it without the stop
// keys of the output it interrupts.
using SysopKeyRunnerProc = void (*)(HookProc hook);

// One hook per scan code below this.
inline constexpr int kKeyHookCount = 151;

// The sysop keys as the layers above install them: a hook per scan code (the
// door's sysop keys, the chat's Alt-C, the customiser's Up and Down), whether
// they run, and how. Kept apart from KeyInputState, which is the keys in
// flight: putting the queues back leaves the installed keys as they are.
struct SysopKeyHooks {
  std::array<HookProc, kKeyHookCount> key_hook_table{};
  // Off while a hook runs, so that a sysop function is never entered twice.
  bool sysop_keys_enabled = true;
  // Empty: a hook is called as it is.
  SysopKeyRunnerProc sysop_key_runner = nullptr;
};
const SysopKeyHooks& KeyHooks();
// The hook of a scan code; empty for none, and for a code past the table.
HookProc KeyHook(int scan);
// A code past the table has no hook to set.
void SetKeyHook(int scan, HookProc hook);
void ClearKeyHooks();
void SetSysopKeysEnabled(bool on);
void SetSysopKeyRunner(SysopKeyRunnerProc runner);
// Every hook empty, the keys on, no runner: as at program load.
void ResetKeyHooks();

struct KeyInputState {
  std::string local_key_queue;
  std::string caller_key_queue;
  bool caller_pair_pending = false;
  bool last_key_local = false;
  // The scan code of an extended key whose 00h byte ReadLocalKeyByte has
  // returned, as the BIOS read hands it out next; -1 for none.
  int local_pending_scan = -1;
  // What the last poll saw: the devices' view epochs before it looked, and
  // whether it took a key or a byte (then more may be waiting).
  std::uint64_t keyboard_epoch = 0;
  std::uint64_t line_epoch = 0;
  bool took_input = true;
};
const KeyInputState& KeyInput();
// The record to set up and look into in tests.
KeyInputState& KeyInputForTests();
void ResetKeyInput();

inline constexpr std::size_t kKeyQueueFillLimit = 250;

bool PollInput();
// Whether a poll now may take a key or a byte the last one did not see: the
// last one took something, or a device's view may have moved since. False
// only when a poll would find the devices as the last one did.
bool InputMayHaveChanged();
// Whether the next poll takes a key from the sysop's keyboard, and a byte
// from the caller's line, when one is waiting: not while that source's queue
// is full, nor the caller's in local mode.
bool PollTakesLocalKeys();
bool PollTakesCallerBytes();
std::uint8_t GetKey();
std::uint8_t WaitKeyIn(const std::string& keys);
// Puts a key back at the front of the queue it came from.
void PushBackKey(std::uint8_t key, bool local);

// Takes the sysop's waiting key into the local queue, or runs the sysop
// function its hook names (F1 to F10 also show their status page).
void TakeLocalKey();

}  // namespace vorn

namespace vorn {

// The local keyboard as single bytes, as the BIOS read of a key gives them:
// an extended key is 00h and then its scan code. Used where the sysop's
// prompts read the keyboard directly, bypassing the queues and the monitor:
// the screen is drawn before each wait, and each key counts the time since
// the last poll and starts the idle count afresh.
bool LocalKeyWaiting();
std::uint8_t ReadLocalKeyByte();

}  // namespace vorn
