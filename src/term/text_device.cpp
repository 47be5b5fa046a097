// The door text device: standard output through the output pipeline,
// standard input through the line editor, and the stop-key set.
#include "term/text_device.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "door/door_context.h"
#include "input/key_input.h"
#include "link/fossil.h"
#include "link/timing.h"
#include "platform/console.h"
#include "term/code_interpreter.h"
#include "term/local_screen.h"

namespace vorn {

namespace {

TextDeviceState state;

bool StopMarked() { return !state.stop_keys.empty() && state.stop_keys[0] == '\0'; }

// Takes one waiting key, if any. A key in the set is put back where it came
// from and answers true; an extended key (00h and its scan code) and any
// other key are discarded.
bool TakeStopKey() {
  if (!PollInput()) return false;
  const std::uint8_t key = GetKey();
  if (key == 0x00) {
    GetKey();
    return false;
  }
  if (state.stop_keys.find(static_cast<char>(key)) == std::string::npos) return false;
  PushBackKey(key, KeyInput().last_key_local);
  return true;
}

bool CentreCodeAtStart(const std::uint8_t* chunk, std::size_t n) {
  return n >= 3 && chunk[0] == '`' && (chunk[1] == 'C' || chunk[1] == 'c') && chunk[2] == ':';
}

// Runs the pending bytes through the output pipeline.
void Transfer() {
  const std::size_t n = state.position;
  std::array<std::uint8_t, kDeviceBufferSize> chunk;
  std::copy_n(state.buffer.begin(), n, chunk.begin());
  // Emptied before processing: what the pipeline itself writes (the draw
  // code, pattern repeats, clear-screen messages, plain-text cursor moves) is
  // handled by a nested transfer that completes before this one goes on.
  state.position = 0;
  if (CentreCodeAtStart(chunk.data(), n)) CentreChunk(chunk.data(), n);

  // Both stay within their short-string capacity for ordinary text, so the
  // per-byte path does not allocate.
  std::string passed;
  std::string text;
  for (std::size_t i = 0; i < n; ++i) {
    if (!state.stop_keys.empty()) {
      if (StopMarked()) continue;
      // The byte that was being processed when the key came still goes out.
      if (TakeStopKey()) state.stop_keys.insert(state.stop_keys.begin(), '\0');
    }
    passed.clear();
    AvatarLayer(chunk[i], passed);
    if (passed.empty()) continue;
    text.clear();
    for (char c : passed) InterpretChar(static_cast<std::uint8_t>(c), text);
    if (text.empty()) continue;
    SendString(text);
    for (char c : text) RenderChar(static_cast<std::uint8_t>(c));
  }
  // Keeps the call monitor running during long output.
  PollInput();
}

// Appends to the device buffer, handing every full buffer to the transfer
// handler; `flush` hands over the rest at the end, as the end of a write
// call does.
void DeviceWrite(std::string_view text, bool flush) {
  while (!text.empty()) {
    const std::size_t room = kDeviceBufferSize - state.position;
    const std::size_t part = std::min(room, text.size());
    std::memcpy(state.buffer.data() + state.position, text.data(), part);
    state.position += part;
    text.remove_prefix(part);
    if (state.position == kDeviceBufferSize) Transfer();
  }
  if (flush) Transfer();
}

constexpr std::size_t kLineRoom = 126;

// The line editor of standard input: keys until Enter, echoed through
// standard output.
std::string EditLine() {
  std::string line;
  for (;;) {
    const std::uint8_t key = GetKey();
    if (key == 0x00) {
      GetKey();  // an extended key's scan code: no meaning here
      continue;
    }
    if (key == 0x0D) {
      OutWrite("\r\n");
      break;
    }
    if (key == 0x08) {
      if (!line.empty()) {
        line.pop_back();
        OutWrite("\b \b");
      }
      continue;
    }
    if (key < 0x20) continue;
    // A full line takes no more characters: they are neither stored nor
    // shown, so what the screen shows is always what the line holds.
    if (line.size() >= kLineRoom) continue;
    line.push_back(static_cast<char>(key));
    // A backtick is written twice so that it shows as typed.
    OutWrite(key == '`' ? std::string_view("``") : std::string_view(line).substr(line.size() - 1));
  }
  return line;
}

}  // namespace

TextDeviceState& TextDevice() { return state; }

void ResetTextDevice() { state = TextDeviceState{}; }

void LocalWrite(std::string_view text) { ConsoleWrite(text.data(), text.size()); }
void LocalWriteLn(std::string_view text) {
  LocalWrite(text);
  LocalWrite("\r\n");
}

void OutWrite(std::string_view text) {
  if (state.bound) {
    DeviceWrite(text, true);
  } else {
    LocalWrite(text);
  }
}

void OutWriteLn(std::string_view text) {
  if (state.bound) {
    DeviceWrite(text, false);
    DeviceWrite("\r\n", true);
  } else {
    LocalWriteLn(text);
  }
}

std::string InReadLn() {
  std::string line = EditLine();
  if (state.bound) PollInput();
  return line;
}

void BindDoorDevice() {
  state.bound = true;
  state.position = 0;
}

void RestoreStandardStreams() { state.bound = false; }

bool DoorDeviceBound() { return state.bound; }

std::string& StopKeySet() { return state.stop_keys; }

void SetStopKeys(const std::string& keys) {
  state.stop_keys = keys.substr(0, 255);
  // Checking starts after what was already written has gone out.
  if (!door.local_mode) DrainOutput();
}

bool StopRequested() {
  if (state.stop_keys.empty()) return PollInput();
  if (StopMarked()) return true;
  return TakeStopKey();
}

std::uint8_t WaitForStopKey() {
  while (!StopRequested()) ReleaseTimeSlice();
  const std::uint8_t key = GetKey();
  if (!door.local_mode) PurgeOutput();
  state.stop_keys.clear();
  return key;
}

void FlushKeys() {
  while (PollInput()) GetKey();
}

}  // namespace vorn
