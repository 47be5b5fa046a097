// Standard output and input of the door: before the door text device is
// bound they are the plain local console; afterwards every byte written
// passes the output pipeline (AVATAR layer, code interpreter, the caller's
// line, the local renderer), and a line read comes from the line editor.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vorn {

inline constexpr std::size_t kDeviceBufferSize = 128;
inline constexpr std::size_t kStopKeysMax = 255;

struct TextDeviceState {
  bool bound = false;
  // Written bytes not yet handed to the pipeline.
  std::array<std::uint8_t, kDeviceBufferSize> buffer{};
  std::size_t position = 0;
  // The stop-key set: empty for none; a NUL first marks output as stopped.
  std::string stop_keys;
  // The lines OutWriteEndingLn kept, in the order written.
  std::string ending_lines;
};
const TextDeviceState& TextDevice();
// The record to set up and look into in tests.
TextDeviceState& TextDeviceForTests();

// Write to standard output: the bytes reach the pipeline when 128 have
// gathered and at the end of the call.
void OutWrite(std::string_view text);
// The same with CR LF added (one call).
void OutWriteLn(std::string_view text = {});
// A line that says why the door ends (no host system, a file of its own
// missing, a line it cannot open): written as OutWriteLn writes it, and
// kept, since the door's screen goes when the sysop's terminal is given
// back; the program's end writes the kept lines out again there
// (EndingLines, each ending in CR LF).
void OutWriteEndingLn(std::string_view text);
const std::string& EndingLines();
// Reads a line from standard input: the line editor, keys up to Enter,
// echoed; at most 126 characters (more are not taken).
std::string InReadLn();

// Binds standard input and output to the door text device, keeping the
// plain console pair; and puts the pair back.
void BindDoorDevice();
void RestoreStandardStreams();
bool DoorDeviceBound();

// Writes straight to the plain local console (the saved output stream),
// bypassing the pipeline.
void LocalWrite(std::string_view text);
void LocalWriteLn(std::string_view text = {});

// The stop-key set.
void SetStopKeys(const std::string& keys);
// Empties the set at once: output runs on unchecked, and nothing waits for
// what was written to go out.
void ClearStopKeys();
bool StopRequested();
// True while running output is stopped: a stop key was seen and the set has
// not been replaced or emptied since.
bool OutputStopped();
std::uint8_t WaitForStopKey();
void FlushKeys();
const std::string& StopKeySet();
// Runs a sysop function with the stop-key set emptied, and puts the set back
// afterwards.
void RunWithoutStopKeys(void (*sysop_function)());

void ResetTextDevice();

}  // namespace vorn
