// How the door ends: a halt with an exit code, or a run-time error.
//
// Both unwind to the program's entry (or a test harness), which runs the exit
// procedure once and returns the exit code. DoorEnding is deliberately not a
// std::exception, and no code between the ending and the entry catches it.
// A fault signal is the one run-time error that does not unwind: it ends the
// door in its handler (platform/signals.h, door/fault_ending.h).
#pragma once

#include <cstdint>

namespace vorn {

struct DoorEnding {
  int exit_code = 0;
  // A run-time error: its number (0 for an ordinary halt) and where it happened,
  // as two 16-bit words of the failing code address relative to the program.
  int error_number = 0;
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
};

// Ends the program with the exit code.
[[noreturn]] void Halt(int exit_code);

// Ends the program with run-time error `number` (DOS run-time numbering: 2 file
// not found, 3 path not found, 4 too many open files, 5 access denied, 100 disk
// read error, 101 disk write error, 103 file not open, 200 division by zero,
// 201 range check, 203 heap overflow, 216 general protection fault, 255 other).
// The location is taken from the caller's return address.
[[noreturn]] void RunError(int number);

// The result of an input/output operation: anything but 0 is run-time error
// that number, located at the failed call (inlined there for the location).
[[gnu::always_inline]] inline void CheckIo(int error) {
  if (error != 0) RunError(error);
}

// Turns a code address into the segment:offset pair of the log line: the
// address relative to the program's load base, high word then low word.
void CodeLocation(std::uintptr_t address, std::uint16_t& segment, std::uint16_t& offset);

// The same inside a signal handler: from a table of the objects loaded when
// PrepareCodeLocations ran (an address outside them counts from 0).
void PrepareCodeLocations();
void CodeLocationFromSignal(std::uintptr_t address, std::uint16_t& segment,
                            std::uint16_t& offset);

}  // namespace vorn
