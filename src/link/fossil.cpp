#include "link/fossil.h"

#include <memory>

#include "door/door_context.h"
#include "platform/ending.h"
#include "platform/platform.h"
#include "platform/signals.h"
#include "rafiles/activity_log.h"
#include "term/text_device.h"

namespace vorn {

namespace {

FossilState state;

// The line stays open from the first InitFossil to the end of the program:
// releasing the port around a child program only flushes it, so the child
// inherits the same connection and the next InitFossil finds it again.
std::unique_ptr<Link> line;
bool initialised = false;

}  // namespace

FossilState& Fossil() { return state; }

void ResetFossil() {
  state = FossilState{};
  line.reset();
  initialised = false;
}

Link* CurrentLink() { return line.get(); }

void SetComPort(std::uint16_t port) { state.fossil_port = port; }

void InitFossil() {
  if (state.fossil_port == kNoPort) return;
  if (!line) {
    std::string error;
    if (Sys().open_link != nullptr) line = Sys().open_link(state.fossil_port, error);
    if (!line) {
      // The sysop learns from the log why the line did not open (its name
      // in VORN_COM<n>, the device's or the network's answer).
      WriteLogLine("Unable to open the caller's line: " + error);
      OutWriteLn("Unable to initialize fossil driver!!");
      OutWrite("\a\a\a");
      Halt(0);
    }
  }
  initialised = true;
}

void DeinitFossil() {
  if (state.fossil_port == kNoPort || !line) return;
  // What the door sent must reach the caller before anyone else writes to
  // the line.
  DrainOutput();
  initialised = false;
}

std::uint16_t LineStatus() {
  if (state.fossil_port == kNoPort || !line) return 0;
  return line->Status();
}

void SendChar(std::uint8_t ch) {
  const std::uint16_t s = LineStatus();
  if ((s & kStatusCarrier) == 0) return;
  if (door.local_mode) return;
  line->Send(ch);
}

void SendBytes(const std::uint8_t* bytes, std::size_t n) {
  if (n == 0) return;
  const std::uint16_t s = LineStatus();
  if ((s & kStatusCarrier) == 0) return;
  if (door.local_mode) return;
  line->Send(bytes, n);
}

void SendString(const std::string& s) {
  SendBytes(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

std::uint8_t ReceiveChar() {
  if (state.fossil_port == kNoPort || !line) return 0;
  return line->Receive();
}

bool CharWaiting() { return (LineStatus() & kStatusDataReady) != 0; }

bool CarrierPresent() { return (LineStatus() & kStatusCarrier) != 0; }

void DrainOutput() {
  if (state.fossil_port == kNoPort || !line) return;
  for (;;) {
    line->Pump();
    const std::uint16_t s = line->Status();
    if ((s & (kStatusOutputEmpty | kStatusCarrier)) != kStatusCarrier) return;
    // After a hang-up or a request to end nobody waits for the caller.
    if (EndingSignalled()) return;
    // Wakes for room to send and for a hang-up, and when the line is due for
    // a look: the kernel still sending what it was given, a serial line's
    // carrier, and the end of the wait for a caller who takes nothing (the
    // line then counts as hung up).
    WaitSet fds;
    fds.link_hangup_fd = line->WaitFd();
    fds.link_write_fd = line->WriteWaitFd();
    WakeTime wake(Sys().clock->Ticks());
    wake.Within(line->NextLookInUs());
    Sys().clock->WaitForInput(fds, wake);
  }
}

void PurgeOutput() {
  if (state.fossil_port == kNoPort || !line) return;
  line->Purge();
  if (door.modem_config.send_break()) {
    line->Break(true);
    Sys().clock->Delay(250);
    line->Break(false);
    Sys().clock->Delay(250);
  }
}

void RefreshLine() {
  if (line) line->Pump();
}

void SetDtr(bool raise) {
  if (state.fossil_port == kNoPort || !line) return;
  line->SetDtr(raise);
}

}  // namespace vorn
