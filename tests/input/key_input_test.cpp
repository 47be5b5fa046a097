// Key input from both sides: the caller's byte translation (on the in-memory
// line and again over a real socket with the real clock), the order in which
// the two queues are read, the fill limit, the sysop's function keys and
// hooks, and the keyboard-only mode before start-up.
#include "input/key_input.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/scan_codes.h"
#include "door/default_hooks.h"
#include "door/startup.h"
#include "door/sysop_keys.h"
#include "input/delay.h"
#include "input/monitor.h"
#include "input/status_fixture.h"
#include "link/fossil.h"
#include "platform/clock.h"
#include "platform/link_open.h"
#include "platform/platform.h"
#include "support/door_state.h"
#include "term/text_device.h"
#include "wire/caller_charset.h"

namespace vorn::test {
namespace {

// Builds a key or line string from numbers, so that 00h can stand in it: a plain literal would end
// at its first 00h when it turns into a std::string. The int elements also take values over 7Fh
// without a narrowing error.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

// Both sides of a comparison go through this, so that a failure prints "00 48" and not raw control
// bytes. The loop variable is unsigned char because a signed B3h would give a negative index into
// the digits; as it is, B3h gives digits[11] and digits[3]. An empty string stays empty.
std::string Hex(const std::string& s) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// One row of the caller's translation: what the caller sends and the key
// bytes GetKey then returns, in order.
struct TranslationRow {
  // Names the row in the trace of a failed check; the door does not see it.
  const char* what;
  std::string sent;
  std::string keys;
  // Rows that leave this out expect the door to spend no time at all on the fake clock.
  bool waits_for_escape = false;  // the lone ESC wait of about 100 ms runs
};

// Shared by the fake line, the UTF-8 line and the real socket, so a changed row changes what all
// three expect. The rows run one after another on one open line, so each must leave nothing half
// read: a row ending in ESC [ would make the door wait for a third byte that the next row
// supplies.
std::vector<TranslationRow> TranslationTable() {
  return {
      {"00h and a scan code", Bytes({0x00, 0x48}), Bytes({0x00, 0x48})},
      {"00h and 00h", Bytes({0x00, 0x00}), Bytes({0x00, 0x00})},
      {"00h and a letter", Bytes({0x00, 'x'}), Bytes({0x00, 'x'})},
      {"lone 00h is dropped", Bytes({0x00}), ""},
      {"lone ESC", Bytes({0x1B}), Bytes({0x1B}), true},
      {"ESC and a letter", Bytes({0x1B, 'x'}), Bytes({0x1B, 'x'})},
      {"ESC ESC", Bytes({0x1B, 0x1B}), Bytes({0x1B, 0x1B})},
      {"ESC O A is not a cursor key", Bytes({0x1B, 'O', 'A'}), Bytes({0x1B, 'O', 'A'})},
      {"ESC [ A: Up", "\x1b[A", Bytes({0x00, 0x48})},
      {"ESC [ B: Down", "\x1b[B", Bytes({0x00, 0x50})},
      {"ESC [ C: Right", "\x1b[C", Bytes({0x00, 0x4D})},
      {"ESC [ D: Left", "\x1b[D", Bytes({0x00, 0x4B})},
      {"ESC [ H: Home", "\x1b[H", Bytes({0x00, 0x47})},
      {"ESC [ K: End", "\x1b[K", Bytes({0x00, 0x4F})},
      {"ESC [ a: lower case is not a cursor key", "\x1b[a", "\x1b[a"},
      {"ESC [ 5 ~: three bytes, then the tilde", "\x1b[5~", "\x1b[5~"},
      {"ESC [ ESC", "\x1b[\x1b", "\x1b[\x1b"},
      {"ESC [ 00h", Bytes({0x1B, '[', 0x00}), Bytes({0x1B, '[', 0x00})},
      {"Ctrl-A: Ctrl-Left", Bytes({0x01}), Bytes({0x00, 0x73})},
      {"Ctrl-C: PgDn", Bytes({0x03}), Bytes({0x00, 0x51})},
      {"Ctrl-F: Ctrl-Right", Bytes({0x06}), Bytes({0x00, 0x74})},
      {"Ctrl-G: Del", Bytes({0x07}), Bytes({0x00, 0x53})},
      {"Ctrl-R: PgUp", Bytes({0x12}), Bytes({0x00, 0x49})},
      {"Ctrl-V: Ins", Bytes({0x16}), Bytes({0x00, 0x52})},
      {"DEL: Del", Bytes({0x7F}), Bytes({0x00, 0x53})},
      {"ordinary letters", "aZ9", "aZ9"},
      {"CR, LF, BS, TAB, Ctrl-B, Ctrl-Z as they are", Bytes({0x0D, 0x0A, 0x08, 0x09, 0x02, 0x1A}),
       Bytes({0x0D, 0x0A, 0x08, 0x09, 0x02, 0x1A})},
      {"high bytes as they are", Bytes({0x80, 0xB3, 0xFF}), Bytes({0x80, 0xB3, 0xFF})},
      {"a control key between letters", Bytes({'a', 0x01, 'b'}), Bytes({'a', 0x00, 0x73, 'b'})},
      {"two cursor keys in a row", "\x1b[A\x1b[D", Bytes({0x00, 0x48, 0x00, 0x4B})},
  };
}

// A caller on the in-memory line, time left for an hour, the activity log in
// the fixture's directory.
class KeyInputTest : public StatusFixture {
 protected:
  void ExpectKeysOfRows(const std::vector<TranslationRow>& rows);
  // Opens the in-memory line as its last step, after the door's state is in place. A fixture that
  // wants another line setting has to call ResetFossil and open the line again, as
  // Utf8KeyInputTest does.
  void SetUp() override {
    StatusFixture::SetUp();
    door.door_started = true;
    door.local_mode = false;
    door.exitinfo.set_user_name("JOHN SMITH");
    door.exitinfo.set_baud_rate(2400);
    door.exitinfo.set_time_left(60);
    door.com_port = 1;
    SetComPort(0);
    InitFossil();
  }

  // Looks at the four places where a key can still be: the two devices and the two queues. Looking
  // at the queues alone would stop TakeAllKeys too early, as one poll moves only one key or
  // sequence from each side.
  bool Idle() const {
    return fake.line.to_door.empty() && fake.keyboard.keys.empty() &&
           KeyInput().local_key_queue.empty() && KeyInput().caller_key_queue.empty();
  }

  // Every key byte until both sides and both queues are empty. Polls first,
  // as bytes may make no key at all.
  std::string TakeAllKeys() {
    std::string keys;
    while (!Idle()) {
      // GetKey waits until there is a key, so it is called only after a poll has reported one. For
      // a lone 00h the poll drops the byte and returns false, Idle turns true, and the result is
      // an empty string.
      if (PollInput()) keys.push_back(static_cast<char>(GetKey()));
    }
    return keys;
  }
};

// Sends each row's bytes from the caller and takes every key they make.
void KeyInputTest::ExpectKeysOfRows(const std::vector<TranslationRow>& rows) {
  for (const TranslationRow& row : rows) {
    SCOPED_TRACE(row.what);
    const std::uint64_t waited_before = fake.clock.total_waited_ms;
    fake.line.Send(row.sent);
    std::string keys;
    // If the door ends the call while keys are taken, that comes back as a value here and fails
    // the row with its exit code and error number.
    const auto ending = EndingOf([&] { keys = TakeAllKeys(); });
    ASSERT_FALSE(ending.has_value()) << ending->exit_code << " " << ending->error_number;
    EXPECT_EQ(Hex(keys), Hex(row.keys));
    // The fake clock moves on only when the door waits, so the figure is exact: 0 for a row whose
    // bytes are all there, 100 for an ESC with nothing behind it.
    EXPECT_EQ(fake.clock.total_waited_ms - waited_before, row.waits_for_escape ? 100u : 0u)
        << "only a lone ESC waits, and for 10 steps of 10 ms";
  }
}

TEST_F(KeyInputTest, CallerTranslationTable) { ExpectKeysOfRows(TranslationTable()); }

// A caller on a UTF-8 terminal: his characters become their CP437 keys, and
// the translation above then works on them as for any caller.
class Utf8KeyInputTest : public KeyInputTest {
 protected:
  // The base set-up has already opened the line under another character set setting. The line is
  // therefore reset and opened once more after the setting and ansi_enabled have changed, and the
  // check on LineCharset stops the test if UTF-8 was not chosen.
  void SetUp() override {
    KeyInputTest::SetUp();
    ResetFossil();
    fake.charset_setting = CharsetSetting::kUtf8;
    door.ansi_enabled = true;
    SetComPort(0);
    InitFossil();
    ASSERT_EQ(LineCharset(), CallerCharset::kUtf8);
  }
};

TEST_F(Utf8KeyInputTest, CallerTranslationTableAndTheCharacters) {
  std::vector<TranslationRow> rows;
  for (const TranslationRow& row : TranslationTable()) {
    // Rows with bytes of 80h and above are left out, as such bytes have another meaning on a UTF-8
    // line. Their case is the last row of the second table, where 80h, B3h and FFh are dropped and
    // only the z arrives.
    if (std::all_of(row.sent.begin(), row.sent.end(), [](char c) { return (c & 0x80) == 0; })) {
      rows.push_back(row);
    }
  }
  // A broken or unmappable character yields no key but must not swallow what follows: after a
  // stray C3h the ESC [ A still becomes 00h 48h, and an ESC after E2h 95h still gets its 100 ms
  // wait. The literal before "a" is split because a hex escape would take the a as one more digit.
  const std::vector<TranslationRow> more = {
      {"a character", "\xC3\xA9", "\x82"},
      {"box and block", "\xE2\x95\x94\xE2\x96\x88", "\xC9\xDB"},
      {"no CP437 form", "\xE2\x82\xAC" "a", "a"},
      {"broken before a cursor key", "\xC3\x1b[A", Bytes({0x00, 0x48})},
      {"broken before a lone ESC", "\xE2\x95\x1b", "\x1b", true},
      {"ESC and a character", "\x1b\xC3\xA9", "\x1b\x82"},
      {"CP437 bytes are no UTF-8", Bytes({0x80, 0xB3, 0xFF}) + "z", "z"},
  };
  rows.insert(rows.end(), more.begin(), more.end());
  ExpectKeysOfRows(rows);
}

TEST_F(KeyInputTest, KeysTypedAroundTheProbeReachTheProgramInOrder) {
  struct Case {
    const char* what;
    std::string before, answer, after, keys;
    CallerCharset set;
  };
  const Case cases[] = {
      {"UTF-8", "a\xC3\xA9\x1b[A", "\x1b[9;2R", "\xC3\xA9z",
       "a\x82" + Bytes({0x00, 0x48}) + "\x82z", CallerCharset::kUtf8},
      {"CP437", "a\x82\x1b[A", "\x1b[9;3R", "\x82z", "a\x82" + Bytes({0x00, 0x48}) + "\x82z",
       CallerCharset::kCp437},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetFossil();
    KeyInputForTests() = KeyInputState{};
    fake.line = FakeLine{};
    fake.charset_setting = CharsetSetting::kAuto;
    door.ansi_enabled = true;
    fake.line.Send(c.before + c.answer + c.after);
    SetComPort(0);
    InitFossil();
    EXPECT_EQ(LineCharset(), c.set);
    EXPECT_EQ(Hex(TakeAllKeys()), Hex(c.keys)) << "the answer is no key, nothing else is lost";
  }
}

// The three-byte bound matters for the fill limit: a poll that starts with 249 bytes queued can
// end with 252 at most. The tilde is no part of the sequence the door recognises, so it comes on
// the next poll as an ordinary key.
TEST_F(KeyInputTest, OnePollTakesOneSequenceAndAddsAtMostThreeBytes) {
  fake.line.Send("\x1b[5~x");
  ASSERT_TRUE(PollInput());
  EXPECT_EQ(KeyInput().caller_key_queue, "\x1b[5");
  ASSERT_TRUE(PollInput());
  EXPECT_EQ(KeyInput().caller_key_queue, "\x1b[5~");
  ASSERT_TRUE(PollInput());
  EXPECT_EQ(KeyInput().caller_key_queue, "\x1b[5~x");
}

// The zero byte only says that a scan code follows; KeyName is given the second byte, here 48h.
TEST_F(KeyInputTest, CursorKeyHasItsNameAfterTheZeroByte) {
  fake.line.Send("\x1b[A");
  EXPECT_EQ(GetKey(), 0x00);
  EXPECT_EQ(KeyName(GetKey()), "Up");
}

// --- A line whose bytes arrive at set moments ------------------------------

// A caller's byte that the line shows only once the fake clock has waited
// `at_ms` in all, and then only after `hidden_polls` more status reads.
struct TimedByte {
  std::uint8_t byte;
  // Counted from the clock's start, not from the byte before. Tests that run several cases on one
  // clock add the time already waited.
  std::uint64_t at_ms = 0;
  int hidden_polls = 0;
};

struct TimedLine {
  FakeClock* clock = nullptr;
  std::deque<TimedByte> bytes;
  std::uint64_t carrier_until_ms = ~0ull;
  int status_reads = 0;
  std::function<void(bool)> on_dtr;

  // Changes the line it asks about: once the front byte's time has come, each call uses up one
  // hidden poll. A byte with hidden_polls 2 gives false, false, true. Status therefore calls this
  // once for each read, and an extra call elsewhere would shift the counts the tests rely on.
  bool FrontArrived() {
    if (bytes.empty() || bytes.front().at_ms > clock->total_waited_ms) return false;
    if (bytes.front().hidden_polls > 0) {
      --bytes.front().hidden_polls;
      return false;
    }
    return true;
  }
};
// Links are opened through a plain function pointer, which cannot carry the fixture along, so the
// link finds its script through this global. It is set before InitFossil and cleared in TearDown,
// because the script is a member of the fixture.
TimedLine* timed_line = nullptr;

class TimedLink : public Link {
 public:
  std::uint16_t Status() override {
    ++timed_line->status_reads;
    std::uint16_t s = kStatusOutputEmpty;
    if (timed_line->clock->total_waited_ms < timed_line->carrier_until_ms) s |= kStatusCarrier;
    if (timed_line->FrontArrived()) s |= kStatusDataReady;
    return s;
  }
  std::uint8_t Receive() override {
    if (timed_line->bytes.empty()) throw std::runtime_error("timed line: receive with nothing sent");
    const std::uint8_t b = timed_line->bytes.front().byte;
    timed_line->bytes.pop_front();
    return b;
  }
  void Send(std::uint8_t) override {}
  void Send(const std::uint8_t*, std::size_t) override {}
  void Purge() override {}
  void SetDtr(bool raise) override {
    if (timed_line->on_dtr) timed_line->on_dtr(raise);
  }
  void Break(bool) override {}
  void Pump() override {}
  int WaitFd() const override { return -1; }
  // A wait ends when the next byte arrives or the carrier drops, as a real
  // line's descriptor would end it.
  std::uint64_t NextLookInUs() override {
    const std::uint64_t now = timed_line->clock->total_waited_ms;
    std::uint64_t next = timed_line->carrier_until_ms;
    if (!timed_line->bytes.empty()) next = std::min(next, timed_line->bytes.front().at_ms);
    if (next == ~0ull) return kNoWake;
    return next > now ? (next - now) * 1000 : 0;
  }
  std::string ChildSpec() const override { return "fd:99"; }
};

std::unique_ptr<Link> OpenTimedLink(int, std::string&) { return std::make_unique<TimedLink>(); }

class TimedLineTest : public KeyInputTest {
 protected:
  void SetUp() override {
    StatusFixture::SetUp();
    line.clock = &fake.clock;
    timed_line = &line;
    ChangePlatform().open_link = &OpenTimedLink;
    door.door_started = true;
    door.local_mode = false;
    door.exitinfo.set_time_left(60);
    SetComPort(0);
    InitFossil();
  }
  void TearDown() override { timed_line = nullptr; }

  // The queued key bytes after polls until the line has nothing left, with
  // the idle wait in between as GetKey does it.
  std::string PollUntilLineEmpty() {
    // Nothing is taken from the queue, so the result also holds what earlier polls left there.
    // Each idle wait moves the fake clock on, which is what lets later bytes arrive. The bound on
    // the loop turns a line that is never emptied into a failed check in place of an endless test.
    for (int i = 0; i < 100000 && !line.bytes.empty(); ++i) {
      PollInput();
      ReleaseTimeSlice();
    }
    EXPECT_TRUE(line.bytes.empty());
    return KeyInput().caller_key_queue;
  }

  TimedLine line;
};

TEST_F(TimedLineTest, EscapeWaitsAbout100MsForTheNextByte) {
  // What the poll that reads the ESC queues, by when the next byte arrives.
  struct Case {
    std::uint64_t next_at_ms;
    std::string queued;
  } cases[] = {
      {0, "\x1b" "x"},
      {10, "\x1b" "x"},
      {100, "\x1b" "x"},  // the test after the tenth wait still sees it
      {101, "\x1b"},      // too late: ESC alone, the x comes on its own
      {500, "\x1b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.next_at_ms);
    KeyInputForTests().caller_key_queue.clear();
    const std::uint64_t t0 = fake.clock.total_waited_ms;
    line.bytes = {{0x1B, t0}, {'x', t0 + c.next_at_ms}};
    ASSERT_TRUE(PollInput());
    EXPECT_EQ(Hex(KeyInput().caller_key_queue), Hex(c.queued));
    EXPECT_EQ(fake.clock.total_waited_ms - t0, std::min<std::uint64_t>(c.next_at_ms, 100))
        << "the wait ends with the byte, or after 10 steps of 10 ms";
    EXPECT_EQ(Hex(PollUntilLineEmpty()), Hex("\x1b" "x"));
  }
}

TEST_F(TimedLineTest, ZeroByteLooks255TimesForItsScanCode) {
  // The scan code shows on the 255th look: a pair.
  line.bytes = {{0x00}, {0x48, 0, 254}};
  EXPECT_EQ(Hex(PollUntilLineEmpty()), Hex(Bytes({0x00, 0x48})));

  // One look later: the 00h is dropped and the scan code is an ordinary 'H'.
  KeyInputForTests().caller_key_queue.clear();
  line.bytes = {{0x00}, {0x48, 0, 255}};
  EXPECT_EQ(Hex(PollUntilLineEmpty()), Hex("H"));
}

// The looks follow each other without moving the clock, so even a byte due after 1 ms comes too
// late. It arrives during the idle wait after the poll and is read as a letter.
TEST_F(TimedLineTest, ZeroByteLookDoesNotWait) {
  line.bytes = {{0x00}, {0x48, 1}};  // arrives only after 1 ms of waiting
  ASSERT_FALSE(PollInput());
  EXPECT_EQ(fake.clock.total_waited_ms, 0u);
  EXPECT_EQ(Hex(PollUntilLineEmpty()), Hex("H"));
}

TEST_F(TimedLineTest, CursorSequenceWaitsForItsThirdByteWithoutTimeLimit) {
  SetIdleHook(&DefaultIdleHook);  // four idle minutes would end the call
  const std::uint16_t left = door.exitinfo.time_left();
  MonitorCall();  // the count starts here
  line.bytes = {{0x1B}, {'[', 30}, {'A', 6 * 60 * 1000 + 1000}};
  ASSERT_TRUE(PollInput());
  EXPECT_EQ(Hex(KeyInput().caller_key_queue), Hex(Bytes({0x00, 0x48})));
  EXPECT_GE(fake.clock.total_waited_ms, 6u * 60 * 1000);
  // The monitor ran meanwhile: six minutes of the caller's time are gone.
  EXPECT_EQ(door.exitinfo.time_left(), left - 6);
}

// The keyboard's descriptor, and the waits the door made.
class WaitRecordingKeyboard : public FakeKeyboard {
 public:
  // A number the tests can recognise in a recorded wait; nothing is read from it.
  int WaitFd() const override { return 42; }
};
// Notes which keyboard descriptor each wait was given, -1 for none, and then waits as the fake
// clock does.
class WaitRecordingClock : public FakeClock {
 public:
  void WaitForInput(const WaitSet& fds, const WakeTime& until) override {
    key_fds.push_back(fds.key_fd);
    FakeClock::WaitForInput(fds, until);
  }
  std::vector<int> key_fds;
};

TEST_F(TimedLineTest, SysopKeysActWhileTheDoorWaitsForTheThirdByte) {
  WaitRecordingKeyboard keyboard;
  WaitRecordingClock clock;
  ChangePlatform().keyboard = &keyboard;
  ChangePlatform().clock = &clock;
  line.clock = &clock;
  line.bytes = {{0x1B}, {'['}, {'C', 1000}};
  // The sysop types while the door waits: the key is taken at once.
  clock.on_wait = [&] {
    if (clock.waits == 1) keyboard.Type("s");
  };
  clock.input_ready = [&](const WaitSet& fds) { return fds.key_fd == 42 && !keyboard.keys.empty(); };
  ASSERT_TRUE(PollInput());
  EXPECT_EQ(Hex(KeyInput().caller_key_queue), Hex(Bytes({0x00, 0x4D})));
  EXPECT_EQ(KeyInput().local_key_queue, "s") << "taken during the wait";
  ASSERT_GE(clock.key_fds.size(), 2u);
  EXPECT_EQ(clock.key_fds[0], 42) << "the wait watches the keyboard";
  EXPECT_EQ(clock.total_waited_ms, 1000u) << "and still ends with the third byte";
}

// A caller who sends ESC [ and nothing more is still hung up on by the
// sysop: the key's hook runs while the door waits for the third byte.
TEST_F(TimedLineTest, HangUpWhileTheDoorWaitsForTheThirdByte) {
  line.bytes = {{0x1B}, {'['}};
  fake.clock.After(500, [this] { fake.keyboard.TypeExtended(0x23); });  // Alt-H
  line.on_dtr = [this](bool raise) {
    if (!raise) line.carrier_until_ms = fake.clock.total_waited_ms;
  };
  InstallDefaultSysopKeys();
  const auto ending = EndingOf([] { PollInput(); });
  ASSERT_TRUE(ending.has_value());
  EXPECT_EQ(ending->exit_code, 0);
  EXPECT_NE(Log().find("Carrier lost."), std::string::npos);
  EXPECT_EQ(fake.clock.total_waited_ms, 500u) << "at the key, not at a later deadline";
}

// The bracket has come but no third byte is due, so the drop at 2000 ms is the next event on the
// line. The upper bound of 2200 shows that the call ends close to the drop.
TEST_F(TimedLineTest, CarrierLostWhileACursorSequenceWaitsEndsTheCall) {
  line.bytes = {{0x1B}, {'['}};
  line.carrier_until_ms = 2000;
  const auto ending = EndingOf([] { PollInput(); });
  ASSERT_TRUE(ending.has_value());
  EXPECT_EQ(ending->exit_code, 0);
  EXPECT_NE(Log().find("Carrier lost."), std::string::npos);
  EXPECT_LT(fake.clock.total_waited_ms, 2200u);
}

// No byte is due and the carrier stays, so nothing on the line can end the wait. The door has to
// wake by itself for the monitor to count the two minutes down; the MonitorCall before the poll
// starts that count.
TEST_F(TimedLineTest, TimeRunningOutWhileACursorSequenceWaitsEndsTheCall) {
  door.exitinfo.set_time_left(2);
  MonitorCall();
  line.bytes = {{0x1B}, {'['}};
  const auto ending = EndingOf([] { PollInput(); });
  ASSERT_TRUE(ending.has_value());
  EXPECT_EQ(ending->exit_code, 0);
  EXPECT_EQ(door.exitinfo.time_left(), 0);
}

// --- Both sides -------------------------------------------------------------

TEST_F(KeyInputTest, TheLocalByteReadGivesAnExtendedKeyAsTwoBytesUntilTheReset) {
  fake.keyboard.TypeExtended(0x3B);
  EXPECT_EQ(ReadLocalKeyByte(), 0x00);
  // The keyboard has already handed over the whole key. The second half is held by the key input
  // until the next read, and it counts as a waiting key.
  EXPECT_TRUE(LocalKeyWaiting());
  EXPECT_EQ(ReadLocalKeyByte(), 0x3B);
  EXPECT_FALSE(LocalKeyWaiting());

  fake.keyboard.TypeExtended(0x3C);
  EXPECT_EQ(ReadLocalKeyByte(), 0x00);
  // Drops a key that is half read. Otherwise 3Ch would come out later without its 00h and be taken
  // for a character.
  ResetKeyInput();
  EXPECT_FALSE(LocalKeyWaiting()) << "the scan code still to come is put back with the rest";
}

// Neither side can hold the other up: however much the caller sends, a poll still reads the
// keyboard, and the other way round.
TEST_F(KeyInputTest, EachPollTakesOneKeyFromEachSide) {
  fake.keyboard.Type("ab");
  fake.line.Send("cd");
  ASSERT_TRUE(PollInput());
  EXPECT_EQ(KeyInput().local_key_queue, "a");
  EXPECT_EQ(KeyInput().caller_key_queue, "c");
}

TEST_F(KeyInputTest, LocalKeysComeBeforeTheCallers) {
  fake.line.Send("c");
  ASSERT_TRUE(PollInput());
  // The caller's c is already queued and the l is still on the keyboard. GetKey returns the l
  // first, so it polls before it chooses and then prefers the sysop's queue.
  fake.keyboard.Type("l");
  EXPECT_EQ(GetKey(), 'l');
  EXPECT_TRUE(KeyInput().last_key_local);
  EXPECT_EQ(GetKey(), 'c');
  EXPECT_FALSE(KeyInput().last_key_local);
}

// Local keys go first except between the two halves of a caller's extended key. If the s came
// after the 00h, the program would take it for the scan code and the real scan code for a letter.
TEST_F(KeyInputTest, CallersExtendedPairIsNeverSplitBySysopKeys) {
  struct Case {
    const char* what;
    std::string sent;
    std::uint8_t scan;
  } cases[] = {
      {"PC code", Bytes({0x00, 0x50}), 0x50},
      {"cursor sequence", "\x1b[A", 0x48},
      {"control key", Bytes({0x07}), 0x53},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake.line.Send(c.sent);
    EXPECT_EQ(GetKey(), 0x00);
    EXPECT_FALSE(KeyInput().last_key_local);
    fake.keyboard.Type("s");
    fake.keyboard.TypeExtended(0x2D);  // Alt-X, no hook: queued
    // Two polls, since each takes one key from the keyboard: first the s, then Alt-X. Both are
    // queued before the scan code is asked for.
    ASSERT_TRUE(PollInput());
    ASSERT_TRUE(PollInput());
    EXPECT_EQ(GetKey(), c.scan) << "the scan code comes next";
    EXPECT_FALSE(KeyInput().last_key_local);
    EXPECT_EQ(Hex(TakeAllKeys()), Hex(Bytes({'s', 0x00, 0x2D})));
  }
}

TEST_F(KeyInputTest, LocalExtendedKeyComesWholeBeforeTheCallers) {
  fake.keyboard.TypeExtended(0x2D);
  fake.line.Send("c");
  EXPECT_EQ(Hex(TakeAllKeys()), Hex(Bytes({0x00, 0x2D, 'c'})));
}

// Extended keys are read whole and judged by their first byte, so the 0Dh of a pair cannot end the
// wait. Keys outside the set are thrown away from both sides until the CR is found.
TEST_F(KeyInputTest, WaitKeyInReturnsOnlyAKeyOfTheSet) {
  // Extended keys count as 00h, whatever their scan code: 00h 0Dh is not CR.
  fake.line.Send("a");
  fake.line.Send("\x1b[A");
  fake.line.Send(Bytes({0x00, 0x0D}));
  fake.line.Send(Bytes({0x1B}));
  fake.line.Send("\x1b[C");
  fake.keyboard.Type("b");
  fake.keyboard.TypeExtended(0x2D);
  fake.keyboard.TypeExtended(0x0D);
  fake.line.Send("\rz");
  EXPECT_EQ(WaitKeyIn("\r"), '\r');
  EXPECT_EQ(TakeAllKeys(), "z") << "the wait took nothing past the CR";
}

TEST_F(KeyInputTest, WaitKeyInWithZeroInTheSetEndsOnAnExtendedKey) {
  fake.line.Send("q\x1b[Dr");
  // The length is given because the set contains 00h, where a plain literal would end and leave
  // only the CR. The q is dropped, Left arrives as 00h 4Bh, 00h ends the wait, and 4Bh is taken
  // along so that it is not read as a letter later.
  EXPECT_EQ(WaitKeyIn(std::string("\r\0", 2)), 0x00);
  EXPECT_EQ(TakeAllKeys(), "r") << "the scan code was read and dropped";
}

// The usual way to flush: PollInput stays true while a key is left, and each GetKey removes one
// byte. A round may queue more than it removes, but it ends once the line and the keyboard run
// dry.
TEST_F(KeyInputTest, FlushingKeysEmptiesBothQueues) {
  fake.line.Send("abc\x1b[A");
  fake.keyboard.Type("xy");
  while (PollInput()) GetKey();
  EXPECT_TRUE(Idle());
}

// --- The fill limit ------------------------------------------------------------

TEST_F(KeyInputTest, CallerIsReadOnlyWhileItsQueueHoldsFewerThan250Bytes) {
  // Of the 260 bytes 250 are taken, one for each poll, and the last 50 polls read nothing. Nothing
  // is thrown away: the 10 left over follow as GetKey makes room.
  fake.line.Send(std::string(260, 'a'));
  for (int i = 0; i < 300; ++i) PollInput();
  EXPECT_EQ(KeyInput().caller_key_queue.size(), 250u);
  EXPECT_EQ(fake.line.to_door.size(), 10u) << "the line keeps what did not fit";

  EXPECT_EQ(GetKey(), 'a');  // its poll finds 250 bytes: nothing read
  EXPECT_EQ(KeyInput().caller_key_queue.size(), 249u);
  PollInput();
  PollInput();
  EXPECT_EQ(KeyInput().caller_key_queue.size(), 250u);
  EXPECT_EQ(fake.line.to_door.size(), 9u);
}

TEST_F(KeyInputTest, LastSequenceBeforeTheLimitMayFillTo252) {
  KeyInputForTests().caller_key_queue.assign(249, 'a');
  fake.line.Send("\x1b[5~");
  PollInput();
  EXPECT_EQ(KeyInput().caller_key_queue.size(), 252u);
  for (int i = 0; i < 10; ++i) PollInput();
  EXPECT_EQ(KeyInput().caller_key_queue.size(), 252u);
  EXPECT_EQ(fake.line.to_door.size(), 1u);
  EXPECT_EQ(Hex(KeyInput().caller_key_queue.substr(249)), Hex("\x1b[5"));
}

TEST_F(KeyInputTest, KeyboardIsReadOnlyWhileItsQueueHoldsFewerThan250Bytes) {
  fake.keyboard.Type(std::string(255, 'k'));
  for (int i = 0; i < 300; ++i) PollInput();
  EXPECT_EQ(KeyInput().local_key_queue.size(), 250u);
  EXPECT_EQ(fake.keyboard.keys.size(), 5u) << "the keyboard keeps what did not fit";

  KeyInputForTests().local_key_queue.assign(249, 'k');
  fake.keyboard.keys.clear();
  fake.keyboard.TypeExtended(0x2D);
  fake.keyboard.Type("m");
  PollInput();
  PollInput();
  EXPECT_EQ(KeyInput().local_key_queue.size(), 251u);
  EXPECT_EQ(fake.keyboard.keys.size(), 1u);
}

// --- The sysop's function keys and hooks ------------------------------------------

std::vector<std::uint8_t> hook_runs;
// Hooks are plain functions and report through these globals. This one starts as true, so that a
// hook that did not run cannot pass for one that found the sysop keys off.
bool enabled_inside_hook = true;
std::string stop_keys_inside_hook;
std::string keys_queued_inside_hook;

void RecordingHook() {
  hook_runs.push_back(0);
  enabled_inside_hook = KeyHooks().sysop_keys_enabled;
  stop_keys_inside_hook = StopKeySet();
}

// A hook that polls while it runs, as a sysop function reading keys does.
void PollingHook() {
  // The two hooks record different numbers, 0 and 1, so a test can tell which of them ran.
  hook_runs.push_back(1);
  PollInput();
  keys_queued_inside_hook = KeyInput().local_key_queue;
}

class SysopKeyTest : public KeyInputTest {
 protected:
  // The globals outlast a test, so what the last hook left is cleared before each one.
  void SetUp() override {
    KeyInputTest::SetUp();
    hook_runs.clear();
    enabled_inside_hook = true;
    stop_keys_inside_hook.clear();
    keys_queued_inside_hook.clear();
  }
};

TEST_F(SysopKeyTest, FunctionKeysSelectStatusPagesAndNeverReachTheProgram) {
  for (int sc = 0x3B; sc <= 0x44; ++sc) {
    SCOPED_TRACE(sc);
    // The starting page differs from the one the key selects, so an ignored key cannot pass: F1
    // starts from page 2, the others from page 1. The page is the scan code less 3Ah, from 3Bh for
    // page 1 to 44h for page 10.
    door.exitinfo.set_status_line_page(sc == 0x3B ? 2 : 1);
    fake.keyboard.TypeExtended(static_cast<std::uint8_t>(sc));
    EXPECT_FALSE(PollInput());
    EXPECT_EQ(door.exitinfo.status_line_page(), sc - 0x3A);
    EXPECT_TRUE(KeyInput().local_key_queue.empty());
  }
}

TEST_F(SysopKeyTest, FunctionKeyRedrawsItsPageEvenWhenShown) {
  fake.keyboard.TypeExtended(0x3D);  // F3
  PollInput();
  const std::string row24 = RowText(24);
  // A blank row would make the comparison below say little about the redraw.
  ASSERT_NE(row24, std::string(80, ' '));
  // Spoils the first cell of row 24, which is row 23 when counted from zero. Only a fresh drawing
  // of page 3 can put it back, although page 3 is already selected.
  ConsoleForTests().screen.Char(23, 0) = '#';
  fake.keyboard.TypeExtended(0x3D);
  PollInput();
  EXPECT_EQ(RowText(24), row24);
}

TEST_F(SysopKeyTest, HooksOnF1ToF7AndF10NeverRunButF8AndF9Do) {
  for (int sc = 0x3B; sc <= 0x44; ++sc) SetKeyHook(sc, &RecordingHook);
  for (int sc = 0x3B; sc <= 0x44; ++sc) {
    fake.keyboard.TypeExtended(static_cast<std::uint8_t>(sc));
    PollInput();
    EXPECT_EQ(door.exitinfo.status_line_page(), sc - 0x3A) << sc;
  }
  EXPECT_EQ(hook_runs.size(), 2u) << "F8 and F9 run their hooks and still select their pages";
  EXPECT_TRUE(KeyInput().local_key_queue.empty());
}

TEST_F(SysopKeyTest, F8AndF9WithoutHooksOrWithHooksOffAreNotQueued) {
  for (bool enabled : {true, false}) {
    SetKeyHook(0x42, enabled ? nullptr : &RecordingHook);
    SetKeyHook(0x43, enabled ? nullptr : &RecordingHook);
    SetSysopKeysEnabled(enabled);
    fake.keyboard.TypeExtended(0x42);
    fake.keyboard.TypeExtended(0x43);
    PollInput();
    PollInput();
    EXPECT_EQ(door.exitinfo.status_line_page(), 9);
    EXPECT_TRUE(KeyInput().local_key_queue.empty());
  }
  EXPECT_TRUE(hook_runs.empty());
}

// An extended key that is neither a function key from F1 to F10 nor hooked belongs to the program
// and is passed on as 00h and its scan code. A0h checks that a code past the table's end is
// treated as one without a hook.
TEST_F(SysopKeyTest, ExtendedKeyWithoutHookIsQueued) {
  fake.keyboard.TypeExtended(0x2D);  // Alt-X
  fake.keyboard.TypeExtended(0x48);  // Up
  fake.keyboard.TypeExtended(0x85);  // F11
  fake.keyboard.TypeExtended(0xA0);  // beyond the hook table
  EXPECT_EQ(Hex(TakeAllKeys()), Hex(Bytes({0x00, 0x2D, 0x00, 0x48, 0x00, 0x85, 0x00, 0xA0})));
}

TEST_F(SysopKeyTest, ACodePastTheHookTableHasNoHookToSet) {
  for (const int sc : {-1, kKeyHookCount, 0xA0}) {
    SCOPED_TRACE(sc);
    SetKeyHook(sc, &RecordingHook);
    EXPECT_EQ(KeyHook(sc), nullptr);
  }
  fake.keyboard.TypeExtended(0xA0);
  EXPECT_EQ(Hex(TakeAllKeys()), Hex(Bytes({0x00, 0xA0})));
  EXPECT_TRUE(hook_runs.empty());
}

TEST_F(SysopKeyTest, HookRunsWithSysopKeysOffAndNoStopKeys) {
  SetKeyHook(0x2D, &RecordingHook);
  TextDeviceForTests().stop_keys = "sS\x03";
  fake.keyboard.TypeExtended(0x2D);
  EXPECT_FALSE(PollInput()) << "the hooked key is not queued";
  ASSERT_EQ(hook_runs.size(), 1u);
  EXPECT_FALSE(enabled_inside_hook);
  EXPECT_EQ(stop_keys_inside_hook, "");
  EXPECT_TRUE(KeyHooks().sysop_keys_enabled) << "put back";
  EXPECT_EQ(StopKeySet(), "sS\x03") << "put back";
}

TEST_F(SysopKeyTest, KeysTypedWhileAHookRunsAreQueuedNotDispatched) {
  SetKeyHook(0x2D, &PollingHook);
  SetKeyHook(0x2E, &RecordingHook);
  fake.keyboard.TypeExtended(0x2D);
  fake.keyboard.TypeExtended(0x2E);  // read by the hook's own poll
  PollInput();
  ASSERT_EQ(hook_runs, (std::vector<std::uint8_t>{1}));
  EXPECT_EQ(Hex(keys_queued_inside_hook), Hex(Bytes({0x00, 0x2E})));
  EXPECT_EQ(Hex(TakeAllKeys()), Hex(Bytes({0x00, 0x2E})));
  EXPECT_EQ(hook_runs.size(), 1u);
}

TEST_F(SysopKeyTest, HookKeyWithSysopKeysOffIsQueued) {
  SetKeyHook(0x2D, &RecordingHook);
  SetSysopKeysEnabled(false);
  fake.keyboard.TypeExtended(0x2D);
  EXPECT_EQ(Hex(TakeAllKeys()), Hex(Bytes({0x00, 0x2D})));
  EXPECT_TRUE(hook_runs.empty());
}

TEST_F(SysopKeyTest, KeysFromTheCallerNeverRunAHookNorSelectAPage) {
  for (int sc = 0; sc < kKeyHookCount; ++sc) SetKeyHook(sc, &RecordingHook);
  door.exitinfo.set_status_line_page(1);
  const std::string sent = Bytes({0x00, 0x2D, 0x00, 0x3D, 0x00, 0x43, 0x01, 0x03, 0x07, 0x12}) +
                           "\x1b[A\x1b[K";
  fake.line.Send(sent);
  const std::string expected = Bytes({0x00, 0x2D, 0x00, 0x3D, 0x00, 0x43, 0x00, 0x73, 0x00, 0x51,
                                      0x00, 0x53, 0x00, 0x49, 0x00, 0x48, 0x00, 0x4F});
  EXPECT_EQ(Hex(TakeAllKeys()), Hex(expected));
  EXPECT_TRUE(hook_runs.empty());
  EXPECT_EQ(door.exitinfo.status_line_page(), 1);
}

// --- Before start-up, and the ends of a call ---------------------------------------

TEST_F(KeyInputTest, BeforeStartUpOnlyTheKeyboardIsRead) {
  door.door_started = false;
  fake.line.carrier = false;  // the monitor would end the call if it ran
  fake.line.Send("caller");
  EXPECT_FALSE(PollInput());
  fake.keyboard.Type("k");
  fake.keyboard.TypeExtended(0x3D);  // F3: no status page before start-up
  EXPECT_TRUE(PollInput());
  EXPECT_EQ(GetKey(), 'k');
  EXPECT_EQ(GetKey(), 0x00);
  // The second half of an extended key counts as a key here too, so a program that polls before
  // each GetKey still gets the pair complete.
  EXPECT_TRUE(PollInput()) << "the scan code is still waiting";
  EXPECT_EQ(GetKey(), 0x3D);
  EXPECT_FALSE(PollInput());
  EXPECT_EQ(fake.line.to_door.size(), 6u) << "the line was never read";
  EXPECT_TRUE(KeyInput().local_key_queue.empty());
  EXPECT_TRUE(KeyInput().caller_key_queue.empty());
  EXPECT_EQ(fake.clock.total_waited_ms, 0u);
  EXPECT_EQ(Log(), "");
}

TEST_F(KeyInputTest, LocalCallNeverReadsTheLine) {
  // The line is open and holds a byte, so only local_mode keeps the door from reading it.
  door.local_mode = true;
  fake.line.Send("x");
  fake.keyboard.Type("y");
  EXPECT_EQ(GetKey(), 'y');
  EXPECT_FALSE(PollInput());
  EXPECT_EQ(fake.line.to_door.size(), 1u);
}

TEST_F(KeyInputTest, CarrierLostWhileWaitingForAKeyEndsTheCall) {
  // The carrier drops during the first wait that starts or runs past 1000 ms. No key ever comes,
  // so GetKey can leave only by ending the call.
  fake.clock.on_wait = [this] {
    if (fake.clock.total_waited_ms > 1000) fake.line.carrier = false;
  };
  const auto ending = EndingOf([] { GetKey(); });
  ASSERT_TRUE(ending.has_value());
  EXPECT_EQ(ending->exit_code, 0);
  EXPECT_EQ(ending->error_number, 0);
  EXPECT_NE(Log().find("Carrier lost."), std::string::npos) << Log();
}

TEST_F(KeyInputTest, WaitingForAKeyGivesUpTheTimeSliceOnEveryEmptyPoll) {
  int waits = 0;
  fake.clock.on_wait = [&] {
    // The k is sent from within the fifth wait, so the poll after it finds the key and no sixth
    // wait follows.
    if (++waits == 5) fake.line.Send("k");
  };
  EXPECT_EQ(GetKey(), 'k');
  EXPECT_EQ(waits, 5);
  EXPECT_EQ(fake.clock.waits, 5) << "one wait for each empty poll";
}

// A key or a byte from the caller ends the wait the moment it comes, however
// far off the wait's deadline is.
TEST_F(KeyInputTest, AKeyEndsTheWaitWhenItComes) {
  fake.clock.After(3000, [this] { fake.line.Send("k"); });
  EXPECT_EQ(GetKey(), 'k');
  EXPECT_EQ(fake.clock.total_waited_ms, 3000u);
  EXPECT_EQ(fake.clock.waits, 1);
  fake.clock.After(1234, [this] { fake.keyboard.Type("s"); });
  EXPECT_EQ(GetKey(), 's');
  // The totals run on from the first half: 3000 + 1234 = 4234. One wait for each key shows that
  // the door slept through and did not wake in short steps.
  EXPECT_EQ(fake.clock.total_waited_ms, 4234u);
  EXPECT_EQ(fake.clock.waits, 2);
}

// --- The translation again, over a real socket and the real clock -----------

// The real clock, with a hook run at each plain delay and each idle wait, so
// that the caller's side can send at the moment the door waits.
class HookedLinuxClock : public Clock {
 public:
  HookedLinuxClock() : real_(MakeLinuxClock()) {}
  std::uint32_t Ticks() override { return real_->Ticks(); }
  std::uint64_t ElapsedMs() override { return real_->ElapsedMs(); }
  LocalDateTime Now() override { return real_->Now(); }
  void Delay(unsigned ms) override {
    if (on_delay) on_delay();
    real_->Delay(ms);
  }
  void WaitForInput(const WaitSet& fds, const WakeTime& until) override {
    if (on_wait) on_wait();
    real_->WaitForInput(fds, until);
  }
  std::function<void()> on_delay, on_wait;

 private:
  std::unique_ptr<Clock> real_;
};

class SocketKeyInputTest : public StatusFixture {
 protected:
  void SetUp() override {
    StatusFixture::SetUp();
    ChangePlatform().clock = &clock;
    ChangePlatform().open_link = &OpenLinuxLink;
    door.door_started = true;
    door.local_mode = false;
    door.exitinfo.set_time_left(60);
  }
  void TearDown() override {
    ResetFossil();  // closes nothing it did not open; the descriptors are ours
    if (door_fd >= 0) close(door_fd);
    if (caller_fd >= 0) close(caller_fd);
    unsetenv("VORN_COM1");
  }

  void Connect() {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    door_fd = pair[0];
    caller_fd = pair[1];
    // The door's end of the socket pair is handed over by number, as "fd:" and the descriptor. The
    // variable has to be set before InitFossil, which opens the line from it.
    setenv("VORN_COM1", ("fd:" + std::to_string(door_fd)).c_str(), 1);
    SetComPort(0);
    InitFossil();
    ASSERT_NE(CurrentLink(), nullptr);
  }

  void CallerSends(const std::string& bytes) {
    // MSG_NOSIGNAL turns a closed far end into a failed check in place of a signal that kills the
    // test program.
    ASSERT_EQ(send(caller_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }

  // True while bytes the caller sent have not yet been taken from the line.
  bool LineHoldsBytes() {
    // Unread bytes may still be in the kernel or already be with the link, so both are asked. If
    // the ioctl fails, the count stays 0 and only CharWaiting decides.
    int unread = 0;
    ioctl(door_fd, FIONREAD, &unread);
    return unread > 0 || CharWaiting();
  }

  // GetKey until `count` bytes are in, then polls until the line holds
  // nothing the door has not taken.
  std::string Keys(std::size_t count) {
    std::string keys;
    while (keys.size() < count) keys.push_back(static_cast<char>(GetKey()));
    // A row may expect no key at all, as with the lone 00h. The loop above then does nothing, and
    // this one polls until the byte is gone. Keys beyond the count are added to the result, so a
    // surplus shows as a difference.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (LineHoldsBytes() && std::chrono::steady_clock::now() < deadline) {
      if (PollInput()) {
        keys.push_back(static_cast<char>(GetKey()));
      } else if (LineHoldsBytes()) {
        ReleaseTimeSlice();
      }
    }
    return keys;
  }

  HookedLinuxClock clock;
  int door_fd = -1, caller_fd = -1;
};

TEST_F(SocketKeyInputTest, CallerTranslationTable) {
  Connect();
  for (const TranslationRow& row : TranslationTable()) {
    SCOPED_TRACE(row.what);
    // Taken before the bytes are sent, so the whole ESC wait lies within the measured time. Only a
    // lower bound is checked, as a busy machine can take longer.
    const auto t0 = std::chrono::steady_clock::now();
    CallerSends(row.sent);
    const std::string keys = Keys(row.keys.size());
    const auto waited = std::chrono::steady_clock::now() - t0;
    EXPECT_EQ(Hex(keys), Hex(row.keys));
    if (row.waits_for_escape) {
      EXPECT_GE(waited, std::chrono::milliseconds(100)) << "a lone ESC waits about 100 ms";
    }
    // A marker shows that nothing of the row is left behind in the queues.
    CallerSends("!");
    // The marker is an ordinary character. If the row had left a key behind, GetKey would return
    // that one first.
    EXPECT_EQ(GetKey(), '!');
    EXPECT_TRUE(KeyInput().caller_key_queue.empty());
  }
}

TEST_F(SocketKeyInputTest, ByteSentDuringTheEscapeWaitJoinsTheEscape) {
  Connect();
  // The ESC is read by a poll of its own; the wait after it is the wait for
  // what may follow, and "x" comes during it.
  CallerSends("\x1b");
  ASSERT_TRUE(LineHoldsBytes());
  int waits = 0;
  clock.on_wait = [&] {
    if (++waits == 1) CallerSends("x");
  };
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(PollInput());
  const auto waited = std::chrono::steady_clock::now() - t0;
  EXPECT_EQ(Hex(KeyInput().caller_key_queue), Hex("\x1b" "x"));
  EXPECT_EQ(waits, 1) << "the wait ended with the byte";
  EXPECT_LT(waited, std::chrono::milliseconds(90)) << "not after the whole 100 ms";
}

TEST_F(SocketKeyInputTest, CursorSequenceCompletedWhileTheDoorWaits) {
  Connect();
  // "[" comes during the ESC wait; the next wait is the wait for the third
  // byte, and "A" comes then.
  int waits = 0;
  clock.on_wait = [&] {
    ++waits;
    if (waits == 1) CallerSends("[");
    if (waits == 2) CallerSends("A");
  };
  CallerSends("\x1b");
  EXPECT_EQ(Hex(Keys(2)), Hex(Bytes({0x00, 0x48})));
  EXPECT_GE(waits, 2) << "the door waited for the third byte";
}

}  // namespace
}  // namespace vorn::test
