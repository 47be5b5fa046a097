// The door text device: standard output through the output pipeline,
// standard input through the line editor, and the stop-key set.
#include "term/text_device.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "console/console.h"
#include "input/delay.h"
#include "input/key_input.h"
#include "link/fossil.h"
#include "state/door_context.h"
#include "term/centring.h"
#include "term/pipeline.h"
#include "term/pipeline_bytes.h"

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

constexpr std::size_t kBytesPerFullLook = 32;

bool KeyQueuesEmpty() {
  const KeyInputState& keys = KeyInput();
  return keys.local_key_queue.empty() && keys.caller_key_queue.empty();
}

bool CentreCodeAtStart(const std::uint8_t* chunk, std::size_t n) {
  return n >= 3 && chunk[0] == '`' && (chunk[1] == 'C' || chunk[1] == 'c') && chunk[2] == ':';
}

// Bytes that the first two stages pass on unchanged while neither has
// anything open, as a flat table for the per-byte path: text, line controls
// and ANSI sequences, which make most of a screen file.
constexpr std::array<bool, 256> kRunByte = [] {
  std::array<bool, 256> run{};
  for (int b = 0; b < 256; ++b) run[b] = ReachesRendererAsIs(static_cast<std::uint8_t>(b));
  return run;
}();

// While stop keys are set, every byte looks for a stop key first. A full
// look (a poll of both devices and the call monitor) is due before the
// first byte of every transfer and then before every 32nd byte; in between,
// only keys already queued are looked at. The devices' own view of waiting
// input changes at most about once a millisecond, so a stop key is still
// seen within a few bytes of arriving, and the bytes between two full looks
// can go out together. A look that is due is made only when a device's view
// may have moved since the last poll (or that poll took something): most
// looks during a long display would find what the last one found.
//
// The bytes of one transfer, where it has got to, and the scratch strings
// its stages write into. Both strings stay within their short-string
// capacity for ordinary text, so the per-byte path does not allocate.
struct Chunk {
  std::array<std::uint8_t, kDeviceBufferSize> bytes;
  std::size_t n = 0;
  std::size_t i = 0;  // the next byte to pass on
  std::size_t since_full_look = kBytesPerFullLook;
  std::string passed;
  std::string text;
};

// The end of the run of kRunByte bytes that starts at `from`, at most
// `limit` bytes long.
std::size_t RunEnd(const Chunk& c, std::size_t from, std::size_t limit) {
  // One bound for the scan: this loop runs for nearly every byte of output.
  const std::size_t last = std::min(c.n, from + limit);
  std::size_t end = from + 1;
  while (end < last && kRunByte[c.bytes[end]]) ++end;
  return end;
}

// Passes on the run [c.i, end): one send to the caller, one pass of the
// renderer, as the stages would pass on its bytes one by one.
void PassOnRun(Chunk& c, std::size_t end) {
  PassOn(std::string_view(reinterpret_cast<const char*>(c.bytes.data() + c.i), end - c.i));
  c.i = end;
}

// The next step while no stop keys are set: a run goes out whole (nothing
// polls between its bytes, and its bytes change neither of the first two
// stages), anything else one byte through the stages.
void PassOnUnwatched(Chunk& c) {
  const std::uint8_t b = c.bytes[c.i];
  if (kRunByte[b] && PipelinePassesPlainText()) {
    PassOnRun(c, RunEnd(c, c.i, c.n));
    return;
  }
  ProcessByte(b, c.passed, c.text);
  ++c.i;
}

// The next step while stop keys are set: looks for a stop key, then passes
// on a run of plain bytes up to the next full look, or one byte. Answers
// false, passing nothing on, once output is stopped: the byte that was being
// processed when the key came still went out, nothing after it.
bool PassOnWatched(Chunk& c) {
  if (StopMarked()) {
    DropOpenCodes();
    return false;
  }
  if (c.since_full_look >= kBytesPerFullLook || !KeyQueuesEmpty()) {
    c.since_full_look = 0;
    // A look finds nothing while no key is queued and the devices are as the
    // last poll saw them: then none is made.
    if ((!KeyQueuesEmpty() || InputMayHaveChanged()) && TakeStopKey()) {
      // Marked stopped; the set stays a short string (a full set loses its
      // last key to the mark).
      state.stop_keys.insert(state.stop_keys.begin(), '\0');
      if (state.stop_keys.size() > kStopKeysMax) state.stop_keys.resize(kStopKeysMax);
    }
  }
  const std::uint8_t b = c.bytes[c.i];
  if (kRunByte[b] && PipelinePassesPlainText()) {
    // Nothing polls until the next full look: the bytes up to it go out
    // whole. A sysop function that wrote output during the look has written
    // it already.
    std::size_t end = c.i + 1;
    if (!StopMarked() && KeyQueuesEmpty()) {
      end = RunEnd(c, c.i, kBytesPerFullLook - c.since_full_look);
    }
    c.since_full_look += end - c.i;
    PassOnRun(c, end);
  } else {
    ProcessByte(b, c.passed, c.text);
    ++c.since_full_look;
    ++c.i;
  }
  return true;
}

// Runs the pending bytes through the output pipeline.
void Transfer() {
  Chunk c;
  c.n = state.position;
  std::copy_n(state.buffer.begin(), c.n, c.bytes.begin());
  // Emptied before processing: what the pipeline itself writes (the draw
  // code, pattern repeats, clear-screen messages, plain-text cursor moves) is
  // handled by a nested transfer that completes before this one goes on.
  state.position = 0;
  if (CentreCodeAtStart(c.bytes.data(), c.n)) CentreChunk(c.bytes.data(), c.n);

  // The set may be emptied or put back while the transfer runs (a sysop
  // function, a display shown from a code): each step looks at it anew.
  while (c.i < c.n) {
    if (state.stop_keys.empty()) {
      PassOnUnwatched(c);
    } else if (!PassOnWatched(c)) {
      break;
    }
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
    // Through the door device a backtick is written twice so that it shows
    // as typed; the plain console shows every character as it is.
    OutWrite(key == '`' && state.bound ? std::string_view("``")
                                       : std::string_view(line).substr(line.size() - 1));
  }
  return line;
}

}  // namespace

const TextDeviceState& TextDevice() { return state; }
TextDeviceState& TextDeviceForTests() { return state; }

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

void OutWriteEndingLn(std::string_view text) {
  OutWriteLn(text);
  state.ending_lines.append(text);
  state.ending_lines += "\r\n";
}

const std::string& EndingLines() { return state.ending_lines; }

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

const std::string& StopKeySet() { return state.stop_keys; }

void RunWithoutStopKeys(void (*sysop_function)()) {
  std::string kept = state.stop_keys;
  state.stop_keys.clear();
  sysop_function();
  state.stop_keys = kept;
}

void SetStopKeys(const std::string& keys) {
  state.stop_keys = keys.substr(0, kStopKeysMax);
  // Checking starts after what was already written has gone out.
  if (!Door().local_mode) DrainOutput();
}

void ClearStopKeys() { state.stop_keys.clear(); }

bool StopRequested() {
  if (state.stop_keys.empty()) return PollInput();
  if (StopMarked()) return true;
  return TakeStopKey();
}

bool OutputStopped() { return StopMarked(); }

std::uint8_t WaitForStopKey() {
  while (!StopRequested()) ReleaseTimeSlice();
  const std::uint8_t key = GetKey();
  if (!Door().local_mode) PurgeOutput();
  state.stop_keys.clear();
  // The output the key stopped is given up, also what was not yet written
  // when it came: a code it had opened is never finished.
  DropOpenCodes();
  return key;
}

void FlushKeys() {
  while (PollInput()) GetKey();
}

}  // namespace vorn
