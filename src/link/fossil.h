// The caller's line, in the operations a FOSSIL driver offers. Every
// operation does nothing (or answers 0 / false) while no port is set, which is
// how a local call runs through the same code paths.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "wire/caller_charset.h"

namespace vorn {

inline constexpr std::uint16_t kNoPort = 255;

struct FossilState {
  std::uint16_t fossil_port = kNoPort;
};
const FossilState& Fossil();
// The record to set up and look into in tests.
FossilState& FossilForTests();
void ResetFossil();

void SetComPort(std::uint16_t port);

// What opening the line has for the door to show and log: whether the line
// is open (or needs none: no port), why it could not be opened, and what the
// choice of the caller's character set has to note.
struct LineOpening {
  bool opened = true;
  std::string error;
  std::string charset_note;
};
// Opens the line VORN_COM<port+1> names, unless it is open already. The
// door's InitFossil reports what this answers.
[[nodiscard]] LineOpening OpenFossil();
void DeinitFossil();
// The end of the call on the line, once the door is done with it: what is
// still queued goes out while the caller is there, then the line is closed.
// A connection the door accepted itself is shut down, so that no copy a
// child program left running still holds keeps the caller connected; a line
// the host handed over (standard I/O, an inherited descriptor) goes back to
// the host as it is.
void CloseFossil();
std::uint16_t LineStatus();
void SendChar(std::uint8_t ch);
void SendString(const std::string& s);
void SendBytes(const std::uint8_t* bytes, std::size_t n);
std::uint8_t ReceiveChar();
bool CharWaiting();
bool CarrierPresent();
// Waits while the carrier is present and the output is not yet empty.
void DrainOutput();
// Discards the output; with MODEM.RA's send_break a 250 ms break follows.
void PurgeOutput();
void SetDtr(bool raise);
// Writes out what the line holds as far as it takes it, and brings the
// line's view of what has arrived up to date: before and after every wait.
void RefreshLine();
// Hands everything the door has queued to the line: waits until the line
// holds nothing more of it, the system having taken it (it may still be on
// its way), or the carrier is gone. A child program that writes to the same
// line writes after it.
void HandOverOutput();

// The caller's line in a wait (nothing while no line is open): WatchLine's
// rules, and keys the character set's layer holds are due at once too.
void WatchCallerLine(bool for_bytes, WaitSet& fds, WakeTime& wake);
// Waits on the caller's line alone (for the time alone while none is open)
// until `wake`, what WatchCallerLine names, or a signal that ends the door.
void WaitOnCallerLine(bool for_bytes, WakeTime wake);

// The line's ViewEpoch (platform.h); 0 while no line is open.
std::uint64_t LineViewEpoch();

// The caller's character set: CP437 unless the line is open to a caller
// whose terminal is UTF-8.
CallerCharset LineCharset();

// The open line, or null (for children).
Link* CurrentLink();

}  // namespace vorn
