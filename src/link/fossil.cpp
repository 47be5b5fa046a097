#include "link/fossil.h"

#include <memory>

#include "link/charset_layer.h"
#include "platform/platform.h"
#include "platform/signals.h"
#include "state/door_context.h"

namespace vorn {

namespace {

FossilState state;

// The line stays open from the first OpenFossil to the end of the program:
// releasing the port around a child program only flushes it, so the child
// inherits the same connection and the next OpenFossil finds it again.
std::unique_ptr<Link> line;

// For a caller whose set is not the door's, or whose keys the probe kept
// back: what the door sends and reads passes through it. Null otherwise.
// A UTF-8 caller's layer stays for the whole call, so the layer also tells
// the caller's set: none means CP437.
std::unique_ptr<CharsetLayer> layer;

// The line's status as the door last read it: a wait that finds it changed
// (the output gone out, the carrier lost, while the wait itself wrote out
// and looked) ends at once, so that the code waiting on it looks again.
std::uint16_t seen_status = 0;

// The caller's character set is settled once a call, when the line is first
// opened and before the door sends anything else: an ANSI terminal is asked
// which set it shows unless the sysop named one. AVATAR and plain-text
// terminals are CP437 terminals. It runs only for a line not yet open, and
// the line stays open, so a line opened again keeps the set. What the
// sysop's setting has to say for the log goes into `note`.
void ChooseCallerCharset(Link& opened, std::string& note) {
  CharsetSetting setting = CharsetSetting::kCp437;
  if (Sys().caller_charset != nullptr) setting = Sys().caller_charset(state.fossil_port, note);
  if (!Door().ansi_enabled || Door().avatar_enabled) setting = CharsetSetting::kCp437;
  std::string keys;
  CallerCharset set = CallerCharset::kCp437;
  if (setting == CharsetSetting::kUtf8) {
    set = CallerCharset::kUtf8;
  } else if (setting == CharsetSetting::kAuto) {
    ProbeResult probe = ProbeCharset(opened, *Sys().clock);
    set = probe.set;
    keys = std::move(probe.keys);
  }
  if (set == CallerCharset::kUtf8 || !keys.empty()) {
    layer = std::make_unique<CharsetLayer>(set, keys);
  }
}

}  // namespace

const FossilState& Fossil() { return state; }
FossilState& FossilForTests() { return state; }

void ResetFossil() {
  state = FossilState{};
  line.reset();
  layer.reset();
  seen_status = 0;
}

Link* CurrentLink() { return line.get(); }

CallerCharset LineCharset() { return layer ? layer->charset() : CallerCharset::kCp437; }

void SetComPort(std::uint16_t port) { state.fossil_port = port; }

LineOpening OpenFossil() {
  LineOpening result;
  if (state.fossil_port == kNoPort) return result;
  if (!line) {
    std::unique_ptr<Link> opened;
    if (Sys().open_link != nullptr) opened = Sys().open_link(state.fossil_port, result.error);
    if (opened) {
      ChooseCallerCharset(*opened, result.charset_note);
      line = std::move(opened);
    }
    if (!line) result.opened = false;
  }
  return result;
}

void DeinitFossil() {
  if (state.fossil_port == kNoPort || !line) return;
  // What the door sent must reach the caller before anyone else writes to
  // the line.
  DrainOutput();
}

void CloseFossil() {
  if (!line) return;
  DrainOutput();
  layer.reset();
  line.reset();
}

std::uint16_t LineStatus() {
  if (state.fossil_port == kNoPort || !line) return 0;
  seen_status = line->Status();
  return seen_status;
}

namespace {

// Nothing is sent without carrier, nor in a local call. The carrier is the
// one the line last saw: a look at the device for every piece of output
// would cost more than the piece, and the poll after every piece looks.
bool Sending() {
  return state.fossil_port != kNoPort && line && line->CarrierSeen() && !Door().local_mode;
}

}  // namespace

void SendChar(std::uint8_t ch) {
  if (!Sending()) return;
  if (layer) {
    layer->Send(*line, ch);
  } else {
    line->Send(ch);
  }
}

void SendBytes(const std::uint8_t* bytes, std::size_t n) {
  if (n == 0 || !Sending()) return;
  if (layer) {
    layer->Send(*line, bytes, n);
  } else {
    line->Send(bytes, n);
  }
}

void SendString(const std::string& s) {
  SendBytes(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

std::uint8_t ReceiveChar() {
  if (state.fossil_port == kNoPort || !line) return 0;
  if (!layer) return line->Receive();
  const std::uint8_t key = layer->Receive(*line);
  // The keys a CP437 caller typed during the probe are taken: the line
  // alone serves him from now on.
  if (layer->Idle()) layer.reset();
  return key;
}

bool CharWaiting() {
  if (layer && state.fossil_port != kNoPort) return layer->KeyWaiting(*line);
  return (LineStatus() & kStatusDataReady) != 0;
}

bool CarrierPresent() { return (LineStatus() & kStatusCarrier) != 0; }

namespace {

// Waits until what the door queued has left the line's transmit buffer,
// and with_kernel until the kernel has sent it too; or until the carrier is
// gone or a signal ends the door: nobody waits for the caller then. The wait
// wakes for room to send and for a hang-up, and when the line is due for a
// look: the kernel still sending what it was given, a serial line's
// carrier, the end of the wait for a caller who takes nothing (the line
// then counts as hung up).
void WaitForOutput(bool with_kernel) {
  if (state.fossil_port == kNoPort || !line) return;
  bool drawn = false;
  for (;;) {
    line->Pump();
    const std::uint16_t s = line->Status();
    if ((s & kStatusCarrier) == 0 || EndingSignalled()) return;
    if (with_kernel ? (s & kStatusOutputEmpty) != 0 : !line->HoldsOutput()) return;
    // The sysop sees what was written before the door waits for it to reach
    // the caller.
    if (!drawn && Sys().display != nullptr) Sys().display->DrawNow();
    drawn = true;
    WaitSet fds;
    WakeTime wake(Sys().clock->Ticks());
    WatchLine(*line, s, false, fds, wake);
    Sys().clock->WaitForInput(fds, wake);
  }
}

// A local call neither sends to nor reads from a line, even one that is
// open: a wait does not watch it.
bool LineWatched() { return state.fossil_port != kNoPort && line && !Door().local_mode; }

}  // namespace

void DrainOutput() { WaitForOutput(true); }

void HandOverOutput() { WaitForOutput(false); }

void WatchCallerLine(bool for_bytes, WaitSet& fds, WakeTime& wake) {
  if (!LineWatched()) return;
  if (for_bytes && layer && CharWaiting()) wake.Within(0);
  const std::uint16_t status = line->Status();
  // Once: the waiting code looks at the line again before the next wait.
  if (status != seen_status) {
    wake.Within(0);
    seen_status = status;
  }
  WatchLine(*line, status, for_bytes, fds, wake);
}

void WaitOnCallerLine(bool for_bytes, WakeTime wake) {
  if (!LineWatched()) {
    Sys().clock->WaitForInput(WaitSet{}, wake);
    return;
  }
  if (for_bytes && layer && CharWaiting()) wake.Within(0);
  WaitOnLine(*line, *Sys().clock, for_bytes, wake);
}

void PurgeOutput() {
  if (state.fossil_port == kNoPort || !line) return;
  line->Purge();
  if (layer) layer->Discarded();
  if (Door().modem_config.send_break()) {
    line->Break(true);
    Sys().clock->Delay(250);
    line->Break(false);
    Sys().clock->Delay(250);
  }
}

std::uint64_t LineViewEpoch() { return line ? line->ViewEpoch() : 0; }

void RefreshLine() {
  if (line) line->Pump();
}

void SetDtr(bool raise) {
  if (state.fossil_port == kNoPort || !line) return;
  line->SetDtr(raise);
}

}  // namespace vorn
