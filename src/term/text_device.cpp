#include "term/text_device.h"

#include <array>

#include "door/door_context.h"
#include "input/key_input.h"
#include "link/fossil.h"
#include "link/timing.h"
#include "platform/console.h"
#include "platform/unbuilt.h"
#include "term/code_interpreter.h"
#include "term/local_screen.h"

namespace vorn {

namespace {

constexpr std::size_t kDeviceBufferSize = 128;

struct TextDeviceState {
  bool bound = false;
  std::array<std::uint8_t, kDeviceBufferSize> buffer{};
  std::size_t position = 0;
  std::string stop_keys;
};

TextDeviceState state;

bool StopMarked() { return !state.stop_keys.empty() && state.stop_keys[0] == '\0'; }

// While stop keys are set, every byte of output looks for a stop key first.
void CheckStopKey() {
  if (!PollInput()) return;
  const std::uint8_t key = GetKey();
  if (key == 0x00) {
    GetKey();
    return;
  }
  if (state.stop_keys.find(static_cast<char>(key)) != std::string::npos) {
    state.stop_keys.insert(state.stop_keys.begin(), '\0');
    PushBackKey(key, KeyInput().last_key_local);
  }
}

// Runs the pending bytes through the output pipeline.
void Transfer() {
  const std::size_t n = state.position;
  std::array<std::uint8_t, kDeviceBufferSize> chunk = state.buffer;
  // Emptied before processing: what the pipeline itself writes is handled by
  // a nested transfer that completes before this one goes on.
  state.position = 0;
  if (n >= 3 && chunk[0] == '`' && (chunk[1] == 'C' || chunk[1] == 'c') && chunk[2] == ':') {
    CentreChunk(chunk.data(), n);
  }
  std::string passed;
  std::string text;
  for (std::size_t i = 0; i < n; ++i) {
    if (StopMarked()) continue;
    if (!state.stop_keys.empty()) CheckStopKey();
    passed.clear();
    AvatarLayer(chunk[i], passed);
    text.clear();
    for (char c : passed) InterpretChar(static_cast<std::uint8_t>(c), text);
    if (text.empty()) continue;
    SendString(text);
    for (char c : text) RenderChar(static_cast<std::uint8_t>(c));
  }
  PollInput();
}

void DeviceWrite(std::string_view text) {
  for (char c : text) {
    state.buffer[state.position++] = static_cast<std::uint8_t>(c);
    if (state.position == kDeviceBufferSize) Transfer();
  }
  Transfer();
}

}  // namespace

void ResetTextDevice() { state = TextDeviceState{}; }

void LocalWrite(std::string_view text) { ConsoleWrite(text.data(), text.size()); }
void LocalWriteLn(std::string_view text) {
  LocalWrite(text);
  LocalWrite("\r\n");
}

void OutWrite(std::string_view text) {
  if (state.bound) {
    DeviceWrite(text);
  } else {
    LocalWrite(text);
  }
}

void OutWriteLn(std::string_view text) {
  std::string line(text);
  line += "\r\n";
  OutWrite(line);
}

std::string InReadLn() { VORN_UNBUILT(); }

void BindDoorDevice() {
  state.bound = true;
  state.position = 0;
}

void RestoreStandardStreams() { state.bound = false; }

bool DoorDeviceBound() { return state.bound; }

std::string& StopKeySet() { return state.stop_keys; }

void SetStopKeys(const std::string& keys) {
  state.stop_keys = keys.substr(0, 255);
  if (!door.local_mode) DrainOutput();
}

bool StopRequested() {
  if (state.stop_keys.empty()) return PollInput();
  if (StopMarked()) return true;
  if (!PollInput()) return false;
  const std::uint8_t key = GetKey();
  if (key == 0x00) {
    GetKey();
    return false;
  }
  if (state.stop_keys.find(static_cast<char>(key)) != std::string::npos) {
    PushBackKey(key, KeyInput().last_key_local);
    return true;
  }
  return false;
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
