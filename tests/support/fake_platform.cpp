/*
 * Plays the keyboard, the clock and the caller's line in memory, so that the door's code runs with
 * no device and no real waiting. Time is a number that delays and waits push forward; events
 * queued with After run as it passes them and can script input in the middle of a wait. Install
 * ties the parts together: the clock's wait asks the keyboard and the line whether they hold input
 * the door has not yet taken in. It has to run before a link is opened, because the opener finds
 * the line through FakePlatform::current.
 */
#include "support/fake_platform.h"

#include <algorithm>
#include <stdexcept>

namespace vorn::test {

FakePlatform* FakePlatform::current = nullptr;

// An empty queue gives on_empty one chance to script a key; after that the read throws, so a test
// that runs out of keys fails instead of hanging.
PcKey FakeKeyboard::ReadKey() {
  if (keys.empty() && on_empty) on_empty();
  if (keys.empty()) throw std::runtime_error("fake keyboard: read with no key scripted");
  PcKey k = keys.front();
  keys.pop_front();
  if (taken_in > 0) --taken_in;
  shift_flags = k.shift_flags;
  return k;
}

void FakeKeyboard::Type(const std::string& text) {
  for (unsigned char c : text) keys.push_back(PcKey{c, 0, 0});
}

void FakeKeyboard::TypeExtended(std::uint8_t scan, std::uint8_t shift) {
  keys.push_back(PcKey{0, scan, shift});
}

std::uint32_t FakeClock::Ticks() {
  return static_cast<std::uint32_t>(TickOfMs(ms_since_midnight));
}

LocalDateTime FakeClock::Now() {
  LocalDateTime t;
  t.year = year;
  t.month = month;
  t.day = day;
  // Day of week by Zeller-style count (0 = Sunday).
  static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // January and February count with the year before, so a leap day takes effect only from March.
  // For 1 March 2024: 2024 + 506 - 20 + 5 + 2 + 1 = 2518, and 2518 % 7 = 5, a Friday.
  int y = year - (month < 3 ? 1 : 0);
  t.day_of_week = (y + y / 4 - y / 100 + y / 400 + offsets[month - 1] + day) % 7;
  const std::uint64_t ms = ms_since_midnight;
  t.hour = static_cast<int>(ms / 3600000);
  t.minute = static_cast<int>(ms / 60000 % 60);
  t.second = static_cast<int>(ms / 1000 % 60);
  t.hundredths = static_cast<int>(ms / 10 % 100);
  return t;
}

static int DaysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
  return days[month - 1];
}

// Moves the time only: events that fall due stay queued until RunDueEvents is called.
// total_waited_ms keeps growing across midnight, while ms_since_midnight wraps and carries into
// the date.
void FakeClock::Advance(unsigned ms) {
  total_waited_ms += ms;
  ms_since_midnight += ms;
  while (ms_since_midnight >= 24ull * 3600 * 1000) {
    ms_since_midnight -= 24ull * 3600 * 1000;
    if (++day > DaysInMonth(year, month)) {
      day = 1;
      if (++month > 12) {
        month = 1;
        ++year;
      }
    }
  }
}

void FakeClock::AdvanceTicks(unsigned ticks) {
  // Whole ticks: move to the start of the tick `ticks` later.
  const std::uint64_t target_tick = Ticks() + ticks;
  const std::uint64_t target_ms = TickStartMs(target_tick);
  Advance(static_cast<unsigned>(target_ms - ms_since_midnight));
}

void FakeClock::SetTime(int hour, int minute, int second) {
  // total_waited_ms stays as it is, so queued events keep their distance when a test sets the
  // time.
  ms_since_midnight = (static_cast<std::uint64_t>(hour) * 3600 + minute * 60 + second) * 1000;
}

void FakeClock::SetDate(int y, int m, int d) {
  year = y;
  month = m;
  day = d;
}

void FakeClock::Delay(unsigned ms) {
  Advance(ms);
  RunDueEvents();
}

void FakeClock::After(std::uint64_t ms, std::function<void()> event) {
  events_.push_back({total_waited_ms + ms, std::move(event)});
}

bool FakeClock::RunDueEvents() {
  bool ran = false;
  for (std::size_t i = 0; i < events_.size();) {
    if (events_[i].at <= total_waited_ms) {
      // The event leaves the queue before it runs, because it may call After and so change
      // events_. For the same reason the scan then starts again from the front.
      const std::function<void()> run = std::move(events_[i].run);
      events_.erase(events_.begin() + static_cast<std::ptrdiff_t>(i));
      run();
      ran = true;
      i = 0;
    } else {
      ++i;
    }
  }
  return ran;
}

// Jumps from event to event instead of sleeping, and looks for input after each. With an event at
// 30 ms and a limit of 100 ms, it advances 30, runs the event, and returns there if that brought
// input; otherwise it goes on for the other 70.
void FakeClock::WaitForInput(const WaitSet& fds, const WakeTime& until) {
  ++waits;
  const std::uint64_t started = total_waited_ms;
  if (on_wait) on_wait();
  RunDueEvents();
  for (;;) {
    if (input_ready && input_ready(fds)) break;
    const std::uint64_t wait_us = MicrosUntil(until, ms_since_midnight * 1000);
    // Whole milliseconds: the fake time has no finer steps.
    const std::uint64_t end = total_waited_ms + (wait_us + 999) / 1000;
    std::uint64_t next_event = end;
    for (const Event& e : events_) next_event = std::min(next_event, e.at);
    if (next_event >= end) {
      Advance(static_cast<unsigned>(end - total_waited_ms));
      RunDueEvents();
      break;
    }
    Advance(static_cast<unsigned>(next_event - total_waited_ms));
    RunDueEvents();
  }
  last_wait_ms = total_waited_ms - started;
}

// Recording what was seen keeps a later wait from waking again for the same bytes or the same
// hang-up.
std::uint16_t FakeLink::Status() {
  // A look takes in what has arrived, a hang-up included.
  line_.taken_in = line_.to_door.size();
  line_.reported_carrier = line_.carrier;
  std::uint16_t s = line_.unsent.empty() ? kStatusOutputEmpty : 0;
  if (line_.carrier) s |= kStatusCarrier;
  if (!line_.to_door.empty()) s |= kStatusDataReady;
  return s;
}

// Carrier is not looked at: bytes that arrived before a hang-up can still be read.
std::uint8_t FakeLink::Receive() {
  if (line_.to_door.empty() && line_.on_empty) line_.on_empty();
  if (line_.to_door.empty()) throw std::runtime_error("fake line: receive with no byte scripted");
  std::uint8_t b = line_.to_door.front();
  line_.to_door.pop_front();
  if (line_.taken_in > 0) --line_.taken_in;
  return b;
}

void FakeLink::Pump() {
  // Written out; a line without carrier takes nothing and drops it.
  if (line_.carrier) line_.from_door += line_.unsent;
  line_.unsent.clear();
}

void FakeLink::SetDtr(bool raise) {
  line_.dtr = raise;
  // The modem drops the line; the door knows it has, so no wait wakes for it.
  if (!raise) {
    line_.carrier = false;
    line_.reported_carrier = false;
  }
}

static std::unique_ptr<Link> OpenFakeLink(int port, std::string& error) {
  FakeLine& line = FakePlatform::current->line;
  if (line.refuse_open) {
    error = "refused";
    return nullptr;
  }
  line.open = true;
  ++line.opens;
  line.opened_port = port;
  return std::make_unique<FakeLink>(line);
}

static CharsetSetting FakeCharsetSetting(int, std::string& note) {
  note = FakePlatform::current->charset_note;
  return FakePlatform::current->charset_setting;
}

// The platform keeps pointers into this object and the lambda captures it, so it must stay in
// place for as long as the door's code uses the devices.
void FakePlatform::Install() {
  current = this;
  // A wait wakes as the real descriptors would: for keys still with the
  // terminal, bytes still in the kernel, a hang-up the line has not yet seen
  // and room for output the line holds, on the devices it watches.
  clock.input_ready = [this](const WaitSet& fds) {
    // Three keys queued with two taken in wake the wait; two and two do not, since the door
    // already holds both.
    if (fds.key_fd == kFakeKeyboardFd && keyboard.keys.size() > keyboard.taken_in) return true;
    const bool line_watched = fds.link_fd == kFakeLineFd || fds.link_hangup_fd == kFakeLineFd;
    if (line_watched && !line.carrier && line.reported_carrier) return true;
    if (fds.link_write_fd == kFakeLineWriteFd && !line.unsent.empty()) return true;
    return fds.link_fd == kFakeLineFd && line.to_door.size() > line.taken_in;
  };
  Platform& p = ChangePlatform();
  p.keyboard = &keyboard;
  p.clock = &clock;
  p.display = &display;
  p.runner = &runner;
  p.random = &random;
  p.open_link = &OpenFakeLink;
  p.caller_charset = &FakeCharsetSetting;
}

}  // namespace vorn::test
