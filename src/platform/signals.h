// Signal handling: the door's handlers and the requests they raise, the
// terminal's way back when the process dies from a signal, what the door
// does when a fault signal ends it, the window-size watch of the terminal
// renderer, and clearing the pending requests between tests.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace vorn {

// Signal handling: SIGHUP marks the carrier lost, SIGTERM asks for an orderly
// end, fault signals become run-time errors; the terminal is put back.
void InstallSignalHandlers();
// Pending requests raised by signals, polled by the call monitor.
bool HangupSignalled();
bool TerminateSignalled();

// Called from a signal handler just before the process dies from a signal
// the door does not handle (SIGABRT, SIGQUIT, SIGINT, ...). Must be
// async-signal-safe. One at a time; null removes it.
using SignalRestorer = void (*)();
void SetSignalRestorer(SignalRestorer restorer);

// Called from the handler of a fault signal (on its own stack), before the
// terminal is given back and the process ends with exit code
// `error_number`: 216 for a bad memory access or instruction, 200 for a
// division by zero. The location is the faulting instruction's, as a run-time
// error reports it. Must be async-signal-safe. Null removes it.
using FaultHook = void (*)(int error_number, std::uint16_t segment, std::uint16_t offset);
void SetFaultHook(FaultHook hook);

// The local time in a signal handler: the real-time clock and an offset
// from UTC taken beforehand with LocalUtcOffset(), since localtime is no
// call for a handler (a change of summer time since then is not seen).
long LocalUtcOffset();
LocalDateTime LocalTimeInHandler(long utc_offset);

// Installs the SIGWINCH handler; TakeWindowResized() answers whether the
// window changed size since it was last asked.
void WatchWindowSize();
bool TakeWindowResized();

// While a child program runs: a SIGCHLD (the child ended or stopped) wakes
// the wait as the signals the door acts on do; off puts the default back.
void WatchChildren(bool on);

// Installs the SIGCONT handler; TakeContinued() answers whether the process
// was continued after a stop since it was last asked.
void WatchContinue();
bool TakeContinued();

// Forgets raised hang-up and terminate requests.
void ResetSignalFlags();

// A hang-up (SIGHUP) or a request to end (SIGTERM) has come: a wait for the
// caller must not go on.
bool EndingSignalled();
// Readable once a signal the door acts on (SIGHUP, SIGTERM, SIGWINCH, SIGCONT) has
// come since TakeSignalWake; every wait of the door watches it. -1 before
// the handlers are installed.
int SignalWakeFd();
void TakeSignalWake();

}  // namespace vorn
