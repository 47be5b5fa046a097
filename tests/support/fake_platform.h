// Fakes for the platform seam: a scripted local keyboard, a clock that the
// test advances, an in-memory caller's line and a runner that records.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/seeded_random.h"
#include "wire/caller_charset.h"

namespace vorn::test {

// What the fake devices give as their descriptors to wait on: no real
// descriptor (a real clock leaves them out of its wait), but the fake clock
// knows them and ends a wait when the device has what would make its real
// counterpart's descriptor ready (see FakePlatform).
inline constexpr int kFakeKeyboardFd = -2;
inline constexpr int kFakeLineFd = -3;
inline constexpr int kFakeLineWriteFd = -4;

class FakeKeyboard : public Keyboard {
 public:
  // Looking takes every key typed so far in, as the terminal's keyboard
  // reads its device into its own queue: a wait no longer wakes for them.
  bool KeyWaiting() override {
    taken_in = keys.size();
    return !keys.empty();
  }
  PcKey ReadKey() override;
  std::uint8_t ShiftFlags() override { return shift_flags; }
  int WaitFd() const override { return kFakeKeyboardFd; }
  // A new epoch at every call (every poll is worth making) unless the test
  // holds one.
  std::uint64_t ViewEpoch() override { return view_epoch ? *view_epoch : ++epochs_; }

  void Type(const std::string& text);               // ordinary keys
  void TypeExtended(std::uint8_t scan, std::uint8_t shift = 0);  // 00h, scan

  std::deque<PcKey> keys;
  // How many of `keys`, from the front, the keyboard has taken in (a look
  // saw them); the others are still with the terminal and wake a wait.
  std::size_t taken_in = 0;
  std::uint8_t shift_flags = 0;
  // Called when the door waits for a key and none is queued; it may queue
  // keys. Without one (or when it queues nothing) ReadKey throws.
  std::function<void()> on_empty;
  std::optional<std::uint64_t> view_epoch;

 private:
  std::uint64_t epochs_ = 0;
};

class FakeClock : public Clock {
 public:
  std::uint32_t Ticks() override;
  // The time waited so far: it moves on with every advance, never with
  // SetTime, which sets the wall clock only.
  std::uint64_t ElapsedMs() override { return total_waited_ms; }
  LocalDateTime Now() override;
  // Scripted events that fall due meanwhile happen, as the world goes on
  // during a plain delay.
  void Delay(unsigned ms) override;
  // Ends when a watched fake device has what its real counterpart would
  // wake the wait for (input_ready), at once or once a scripted event (see
  // After, on_wait) has brought it; otherwise time moves on to the wait's
  // deadline. Something the door has already taken in (keys it looked at,
  // bytes the line reported, a hang-up it saw or made) wakes nothing, as it
  // wakes no real descriptor.
  void WaitForInput(const WaitSet& fds, const WakeTime& until) override;

  void Advance(unsigned ms);
  void AdvanceTicks(unsigned ticks);
  void SetTime(int hour, int minute, int second = 0);
  void SetDate(int year, int month, int day);

  // Milliseconds since local midnight (wraps at midnight, the date moving on).
  std::uint64_t ms_since_midnight = 12 * 3600 * 1000;
  int year = 2026, month = 12, day = 22;
  std::uint64_t total_waited_ms = 0;
  // Called at every idle wait, before time advances (to script a caller).
  std::function<void()> on_wait;
  // Runs `event` (to type a key, send a byte, drop the carrier) once the
  // clock has moved on `ms` from now; a wait that reaches that moment runs
  // it there.
  void After(std::uint64_t ms, std::function<void()> event);
  // Whether a watched fake device has something that ends the wait; set by
  // FakePlatform.
  std::function<bool(const WaitSet&)> input_ready;
  int waits = 0;                      // idle waits so far
  std::uint64_t last_wait_ms = 0;     // how long the last one lasted

 private:
  struct Event {
    std::uint64_t at;  // total_waited_ms at which it runs
    std::function<void()> run;
  };
  std::vector<Event> events_;
  bool RunDueEvents();
};

// The caller's side of an in-memory line.
struct FakeLine {
  std::deque<std::uint8_t> to_door;   // bytes the caller has sent
  // How many of `to_door`, from the front, the line has taken in (a status
  // look reported them); the others are still in the kernel and wake a wait.
  std::size_t taken_in = 0;
  std::string from_door;              // everything the door sent
  // With buffers_output, what the door sends waits in `unsent` (the line's
  // transmit buffer) until the door writes it out (Pump, before and after
  // its waits), and only then reaches from_door. The caller takes all of it
  // at once: a wait that watches for room to send ends at once while the
  // line holds some. Without it every byte reaches from_door as it is sent.
  bool buffers_output = false;
  std::string unsent;
  bool carrier = true;
  // The carrier as the line last reported it (a status look, or the door's
  // own hang-up): a lost carrier the line has seen wakes no wait, as a real
  // line no longer waits on a descriptor it has found gone.
  bool reported_carrier = true;
  bool dtr = true;
  bool open = false;                  // the door has the line open
  bool refuse_open = false;           // the line cannot be opened
  int opens = 0;
  int purges = 0;
  std::vector<bool> breaks;           // break on/off in order
  int opened_port = -1;
  // Called when the door waits for a byte with none queued.
  std::function<void()> on_empty;
  // The line's view epoch, when the test holds one; else a new one at every
  // call.
  std::optional<std::uint64_t> view_epoch;
  void Send(const std::string& bytes) { to_door.insert(to_door.end(), bytes.begin(), bytes.end()); }
};

class FakeLink : public Link {
 public:
  explicit FakeLink(FakeLine& line) : line_(line) {}
  std::uint16_t Status() override;
  std::uint8_t Receive() override;
  void Send(std::uint8_t byte) override { Send(&byte, 1); }
  void Send(const std::uint8_t* bytes, std::size_t n) override {
    std::string& to = line_.buffers_output ? line_.unsent : line_.from_door;
    to.append(reinterpret_cast<const char*>(bytes), n);
  }
  void Purge() override {
    ++line_.purges;
    line_.unsent.clear();
  }
  void SetDtr(bool raise) override;
  void Break(bool on) override { line_.breaks.push_back(on); }
  void Pump() override;
  int WaitFd() const override { return kFakeLineFd; }
  bool HoldsOutput() const override { return !line_.unsent.empty(); }
  int WriteWaitFd() const override { return HoldsOutput() ? kFakeLineWriteFd : -1; }
  std::string ChildSpec() const override { return "fd:99"; }
  std::uint64_t ViewEpoch() override { return line_.view_epoch ? *line_.view_epoch : ++epochs_; }

 private:
  FakeLine& line_;
  std::uint64_t epochs_ = 0;
};

struct RunRecord {
  std::string program;
  std::vector<std::string> args;
  std::vector<std::string> env;
};

class FakeRunner : public ProgramRunner {
 public:
  int Run(const std::string& program, const std::vector<std::string>& args,
          const std::vector<std::string>& env) override {
    runs.push_back({program, args, env});
    if (on_run) on_run();
    return exit_status;
  }
  std::vector<RunRecord> runs;
  int exit_status = 0;
  std::function<void()> on_run;
};

class NullDisplay : public Display {
 public:
  void Refresh(bool) override { ++refreshes; }
  // What the door puts on the terminal at once, before a wait past the idle
  // wait.
  void DrawNow() override {
    ++draws_now;
    if (on_draw_now) on_draw_now();
  }
  int draws_now = 0;
  std::function<void()> on_draw_now;
  void Suspend() override { ++suspends; }
  void Resume() override { ++resumes; }
  // What the door wrote where the sysop reads it after the end, and whether
  // the terminal had been given back by then.
  void PrintAfterEnd(const std::string& text) override {
    printed += text;
    printed_after_suspend = suspends > 0;
  }
  std::string printed;
  bool printed_after_suspend = false;
  int refreshes = 0, suspends = 0, resumes = 0;
};

// All fakes together, installed into the seam. The line opener hands out a
// FakeLink on `line`.
struct FakePlatform {
  FakeKeyboard keyboard;
  FakeClock clock;
  NullDisplay display;
  FakeRunner runner;
  FakeLine line;
  // The same numbers in every run unless a test seeds it otherwise.
  SeededRandom random{1};
  // What the sysop asked for as the caller's character set: CP437 unless a
  // test says otherwise, so that no line is probed unasked.
  CharsetSetting charset_setting = CharsetSetting::kCp437;
  std::string charset_note;  // what the reader says was wrong with the setting

  void Install();
  static FakePlatform* current;
};

}  // namespace vorn::test
