// The platform seam: the small interfaces through which the door reaches the
// operating system's devices, and the one place that holds them.
//
// The door never calls the operating system for keys, time, the caller's line,
// the sysop's terminal or child programs except through these. Tests fill the
// seam with fakes (tests/support/fake_platform.h); main() fills it with the
// Linux implementations.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/pc_key.h"

namespace vorn {

// No deadline (microseconds).
inline constexpr std::uint64_t kNoWake = ~std::uint64_t{0};

// The sysop's local keyboard.
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // A key is waiting. Cheap: reads state, refreshed from the device at most
  // about once a millisecond.
  virtual bool KeyWaiting() = 0;
  // Takes the next key, waiting for one.
  virtual PcKey ReadKey() = 0;
  // The BIOS shift flag byte: the shift state of the key read last.
  virtual std::uint8_t ShiftFlags() = 0;
  // Descriptor to wait on for keys, or -1.
  virtual int WaitFd() const { return -1; }
  // Microseconds until the keyboard must be looked at although nothing more
  // arrives (the end of a lone ESC's wait), or kNoWake.
  virtual std::uint64_t NextLookInUs() { return kNoWake; }
  // Called by the idle wait when it wakes: the next KeyWaiting reads the
  // device at once.
  virtual void Pump() {}
  // A count that stays the same while KeyWaiting cannot answer anything new:
  // it moves when the keyboard's view of the device may be refreshed (about
  // once a millisecond, or after a Pump). Cheap. By default it moves at every
  // call, so that every poll is worth making (the tests' fakes).
  virtual std::uint64_t ViewEpoch() { return ++default_epoch_; }

 private:
  std::uint64_t default_epoch_ = 0;
};

// Descriptors an idle wait wakes for; -1 where there is none.
struct WaitSet {
  int key_fd = -1;          // readable: a local key
  int link_fd = -1;         // readable: a byte from the caller
  int link_hangup_fd = -1;  // the caller's line, for a hang-up only: bytes
                            // waiting there are not read now and must not
                            // end the wait
  int link_write_fd = -1;   // writable: room for the caller's pending output
};

// Deadline arithmetic in BIOS ticks: 1092 a minute since local midnight,
// the count restarting at 0 at midnight.
inline constexpr std::uint16_t kTicksPerMinute = 1092;
inline constexpr std::uint32_t kTicksPerDay = kTicksPerMinute * 60u * 24u;
// Ticks from `from` on until the count next reads `to`, across midnight.
inline std::uint32_t TicksAhead(std::uint32_t from, std::uint32_t to) {
  return (to % kTicksPerDay + kTicksPerDay - from % kTicksPerDay) % kTicksPerDay;
}
// The tick that `ms` whole milliseconds since midnight fall in, and the first
// millisecond of a tick (a tick past the day's last one lies in the next day).
inline std::uint64_t TickOfMs(std::uint64_t ms) { return ms * kTicksPerMinute / 60000; }
inline std::uint64_t TickStartMs(std::uint64_t tick) {
  return (tick * 60000 + kTicksPerMinute - 1) / kTicksPerMinute;
}

// One wait lasts at most five minutes: well inside the 16-bit tick counts of
// the call monitor (an hour) and the half day within which a tick is taken
// to lie ahead rather than behind, so that a clock that jumps is looked at
// again soon.
inline constexpr std::uint64_t kMaxWaitUs = 5ull * 60 * 1000 * 1000;

// When an idle wait ends at the latest: the start of a tick, or a time from
// now, whichever comes first. A wait with neither lasts kMaxWaitUs.
struct WakeTime {
  static constexpr std::uint32_t kNoTick = 0xFFFFFFFFu;
  // `now`: the tick count at which the deadlines are being chosen.
  explicit WakeTime(std::uint32_t now = 0) : ref_tick(now % kTicksPerDay) {}
  // Ends when the count has moved `n` ticks on from `from`, a tick seen a
  // moment ago (counted across midnight). Due at once when that is no longer
  // ahead, and when `from` lies ahead of now (a clock set back), so that
  // everything is worked out anew.
  void AfterTicks(std::uint32_t from, std::uint32_t n) {
    const std::uint32_t elapsed = TicksAhead(from, ref_tick);
    const std::uint32_t ahead = elapsed >= n ? 0 : n - elapsed;
    if (ahead < ticks_ahead) ticks_ahead = ahead;
  }
  // Ends at the latest `us` microseconds from now (kNoWake: no limit).
  void Within(std::uint64_t us) {
    if (us < within_us) within_us = us;
  }

  std::uint32_t ref_tick;
  std::uint32_t ticks_ahead = kNoTick;  // from ref_tick
  std::uint64_t within_us = kNoWake;
};

// Microseconds from `now_us` (since local midnight) until `until` is due,
// at most kMaxWaitUs; 0 when it is due already.
std::uint64_t MicrosUntil(const WakeTime& until, std::uint64_t now_us);

struct LocalDateTime {
  int year = 1980, month = 1, day = 1;  // month 1..12
  int day_of_week = 0;                  // 0 = Sunday
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

// Time: BIOS ticks since local midnight at 1092 a minute, the local date and
// time, the plain delay, and the wait of an idle poll.
class Clock {
 public:
  virtual ~Clock() = default;
  // Ticks since local midnight, 1092 per minute; restarts at midnight.
  virtual std::uint32_t Ticks() = 0;
  // Milliseconds from an arbitrary start on a clock that is never set: it
  // moves with the time that passes only, whatever is done to the wall
  // clock. Cheap: a clock read without a system call.
  virtual std::uint64_t ElapsedMs() = 0;
  virtual LocalDateTime Now() = 0;
  // Plain delay: waits ms milliseconds, polling nothing.
  virtual void Delay(unsigned ms) = 0;
  // Waits until one of the descriptors of `fds` is ready, a signal the door
  // acts on arrives, or `until` is due; the deadline is kept to the
  // microsecond however long the wait. A fake clock advances its time
  // instead.
  virtual void WaitForInput(const WaitSet& fds, const WakeTime& until) = 0;
};

// The sysop's view of the screen buffer.
class Display {
 public:
  virtual ~Display() = default;
  // Shows the console's screen buffer where it changed and the cursor, when
  // the console is dirty. Called often; cheap when nothing changed.
  virtual void Refresh(bool force = false) = 0;
  // Shows what changed at once, past the frame limit: for a wait outside the
  // idle wait (a prompt that reads the keyboard directly), where a frame held
  // back would stay unseen until the key arrives.
  virtual void DrawNow() { Refresh(true); }
  // Gives the terminal back as it was before the door (around a child
  // program, and at every ending) and takes it again.
  virtual void Suspend() = 0;
  virtual void Resume() = 0;
  // Once the terminal is given back at the end: writes `text` (CP437, lines
  // ending in CR LF) where the sysop reads it then, on the terminal's own
  // screen, or on standard error where the door shows no terminal (as this
  // default does). Costs the writes.
  virtual void PrintAfterEnd(const std::string& text);
  // Microseconds until a frame held back by the frame limit may go out, or
  // kNoWake when none is pending.
  virtual std::uint64_t NextFrameInUs() { return kNoWake; }
};

// Status bits of the caller's line, as the FOSSIL status word has them.
inline constexpr std::uint16_t kStatusCarrier = 0x0080;
inline constexpr std::uint16_t kStatusDataReady = 0x0100;
inline constexpr std::uint16_t kStatusOutputEmpty = 0x4000;

// One caller's line: a serial device, a terminal, standard I/O, an inherited
// descriptor or an accepted TCP connection, with or without telnet.
class Link {
 public:
  virtual ~Link() = default;
  // Carrier, data ready and output-buffer-empty bits. Cheap: reads state that
  // the link refreshes at most about once a millisecond or when it waits.
  virtual std::uint16_t Status() = 0;
  // The carrier bit as the last look at the device found it (a Status call or
  // a Pump), without a look of its own: asked for every piece the door
  // sends, while the poll that comes after every piece of output looks.
  virtual bool CarrierSeen() { return (Status() & kStatusCarrier) != 0; }
  // Next received byte; waits for one.
  virtual std::uint8_t Receive() = 0;
  // Appends to the transmit buffer; waits only while the buffer is full.
  virtual void Send(std::uint8_t byte) = 0;
  virtual void Send(const std::uint8_t* bytes, std::size_t n) = 0;
  // Discards what is not yet sent.
  virtual void Purge() = 0;
  // Raises or lowers DTR (lowering hangs up: a device drops DTR, a connection
  // is shut down).
  virtual void SetDtr(bool raise) = 0;
  // Starts or stops the break signal where the line has one.
  virtual void Break(bool on) = 0;
  // Writes out what the transmit buffer holds as far as the line takes it
  // without blocking, and takes in what has arrived (a hang-up included), so
  // that the next Status() shows it. Called by the idle wait when it wakes.
  virtual void Pump() = 0;
  // Descriptor to wait on for received bytes, or -1.
  virtual int WaitFd() const = 0;
  // The transmit buffer holds output not yet handed to the system (what the
  // kernel still holds is not counted). Cheap: reads state.
  virtual bool HoldsOutput() const { return false; }
  // Descriptor to wait on for room to transmit while output is queued, or -1.
  virtual int WriteWaitFd() const { return -1; }
  // Microseconds until the line must be looked at although no descriptor
  // wakes the wait (a serial line's carrier, output the kernel still holds,
  // the end of the wait for a caller who takes nothing), or kNoWake.
  virtual std::uint64_t NextLookInUs() { return kNoWake; }
  // How a child program reaches this line (the value for VORN_COM<n>).
  virtual std::string ChildSpec() const = 0;
  // A count that stays the same while Status cannot show anything new
  // received: it moves when the line's view of the device may be refreshed
  // (about once a millisecond, or after a Pump). Cheap. By default it moves
  // at every call, so that every poll is worth making (the tests' fakes).
  virtual std::uint64_t ViewEpoch() { return ++default_epoch_; }

 private:
  std::uint64_t default_epoch_ = 0;
};

// What makes a wait due on the caller's line, and what wakes it there:
// bytes the line has taken in (when the waiting code reads them) and a
// carrier it has found gone or dropped itself make it due at once, since
// no descriptor wakes for either; its descriptor wakes it for more bytes
// (for_bytes) or for a hang-up alone; room to write wakes it while the line
// holds output; and the line's own next look ends it at the latest (a
// serial line's carrier, output the kernel still holds, a caller who takes
// nothing). `status` is the line's status word as read a moment ago.
void WatchLine(Link& line, std::uint16_t status, bool for_bytes, WaitSet& fds, WakeTime& wake);
// Waits on the line alone until `wake` or what WatchLine names. What the line
// holds is written out before the wait, and again, with what has arrived
// taken in, when it ends: a FOSSIL driver sends in the background whatever
// the door waits for.
void WaitOnLine(Link& line, Clock& clock, bool for_bytes, WakeTime wake);

// Opens the line of port `port` (0 = COM1). Returns null with a reason when
// it cannot be opened.
using LinkOpener = std::unique_ptr<Link> (*)(int port, std::string& error);

// The character set the sysop asked for on the line of port `port`
// (caller_charset.h). `note` says what was wrong with a setting that could
// not be read (the setting is then auto).
enum class CharsetSetting : std::uint8_t;
using CharsetReader = CharsetSetting (*)(int port, std::string& note);

// Runs a child program directly (no shell), the child on the console's
// terminal in the mode it had before the door started. `env` holds extra
// NAME=value entries. Returns the exit status, or -1 when it could not start.
class ProgramRunner {
 public:
  virtual ~ProgramRunner() = default;
  virtual int Run(const std::string& program, const std::vector<std::string>& args,
                  const std::vector<std::string>& env) = 0;
};

// Random numbers (the sysop's line noise).
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // A number from 0 to n - 1 (n above 0), each as likely.
  virtual int Below(int n) = 0;
};

struct Platform {
  Keyboard* keyboard = nullptr;
  Clock* clock = nullptr;
  Display* display = nullptr;
  ProgramRunner* runner = nullptr;
  RandomSource* random = nullptr;
  LinkOpener open_link = nullptr;
  // Null: every caller is CP437 (as the fakes of the tests have it).
  CharsetReader caller_charset = nullptr;
};

// The platform in use. Never null members once main() or a test has set it.
const Platform& Sys();
// The platform to fill: the Linux install, and the tests' fakes.
Platform& ChangePlatform();

}  // namespace vorn
