/*
 * Drives the door's line functions against a fake line, clock and keyboard, and checks what
 * reaches the caller, the screen, the log and the clock. A test first arranges the port, the
 * refusal, the character set or the link factory, then opens the line, because those choices take
 * effect at the opening. Most tests use the fixture's fake line. The drain tests put their own
 * factory into the platform's `open_link`, which returns either a link with scripted status words
 * or a real socket link. These factories are plain functions, so they reach the running test's
 * data through file-level pointers that the test must set before opening.
 */
#include "link/fossil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <memory>

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include "console/console.h"
#include "door/startup.h"
#include "link/charset_layer.h"
#include "platform/link_fd.h"
#include "platform/platform.h"
#include "platform/signals.h"
#include "support/door_state.h"
#include "support/door_test.h"
#include "support/temp_dir.h"
#include "wire/caller_charset.h"

namespace vorn::test {
namespace {

class FossilTest : public DoorTest {
 protected:
  // Not part of SetUp, so that a test can still change the line before it opens. The port comes
  // first: without one InitFossil opens nothing.
  void OpenLine() {
    SetComPort(0);
    InitFossil();
  }
};

TEST_F(FossilTest, WithoutAPortEveryOperationIsInert) {
  EXPECT_EQ(Fossil().fossil_port, kNoPort);
  InitFossil();
  SendChar('x');
  SendString("abc");
  SetDtr(false);
  PurgeOutput();
  DrainOutput();
  EXPECT_EQ(LineStatus(), 0);
  EXPECT_FALSE(CharWaiting());
  EXPECT_FALSE(CarrierPresent());
  EXPECT_EQ(ReceiveChar(), 0);
  EXPECT_EQ(fake.line.opens, 0);
  EXPECT_TRUE(fake.line.from_door.empty());
  EXPECT_EQ(fake.line.purges, 0);
}

// `from_door` accumulates, so finding "abc" again after each later send proves that nothing was
// added. Local mode and a lost carrier are tried separately, as either one alone must stop the
// sending.
TEST_F(FossilTest, SendsOnlyWithCarrierAndOutsideLocalMode) {
  OpenLine();
  EXPECT_EQ(fake.line.opened_port, 0);
  SendChar('a');
  SendString("bc");
  EXPECT_EQ(fake.line.from_door, "abc");

  door.local_mode = true;
  SendChar('x');
  SendString("yz");
  EXPECT_EQ(fake.line.from_door, "abc");

  door.local_mode = false;
  fake.line.carrier = false;
  SendChar('x');
  SendString("yz");
  EXPECT_EQ(fake.line.from_door, "abc");
}

TEST_F(FossilTest, StatusBitsAndReceive) {
  OpenLine();
  EXPECT_TRUE(CarrierPresent());
  EXPECT_FALSE(CharWaiting());
  fake.line.Send("Q");
  EXPECT_TRUE(CharWaiting());
  // Masked to the two bits in question, since the status word may carry others, such as output
  // empty.
  EXPECT_EQ(LineStatus() & (kStatusCarrier | kStatusDataReady), kStatusCarrier | kStatusDataReady);
  EXPECT_EQ(ReceiveChar(), 'Q');
  EXPECT_FALSE(CharWaiting());
}

TEST_F(FossilTest, LineThatCannotBeOpenedEndsTheProgramWithCodeZero) {
  fake.line.refuse_open = true;
  SetComPort(1);
  const auto screen_before = Console().screen.bytes;
  auto ending = EndingOf([] { InitFossil(); });
  ASSERT_TRUE(ending.has_value());
  EXPECT_EQ(ending->exit_code, 0);
  EXPECT_EQ(ending->error_number, 0);
  // Before the door device is bound the message is the sysop's alone.
  std::string row;
  // The message is exactly 36 characters long and starts at the top left corner.
  for (int c = 0; c < 36; ++c) row += static_cast<char>(Console().screen.Char(0, c));
  EXPECT_EQ(row, "Unable to initialize fossil driver!!");
  // Skips the first 160 bytes, the message's row of 80 cells with a character and an attribute
  // byte each; the rest must be unchanged.
  EXPECT_TRUE(std::equal(screen_before.begin() + 160, screen_before.end(),
                         Console().screen.bytes.begin() + 160))
      << "the bells print nothing";
  EXPECT_EQ(Console().pending_bells, 3);
  EXPECT_EQ(fake.line.opens, 0);
}

TEST_F(FossilTest, TheReasonALineCannotBeOpenedGoesToTheLog) {
  TempDir dir;
  SetLogFileName(dir.File("door.log"));
  fake.line.refuse_open = true;
  SetComPort(0);
  ASSERT_TRUE(EndingOf([] { InitFossil(); }).has_value());
  const std::string log = dir.Read("DOOR.LOG");
  EXPECT_NE(log.find("Unable to open the caller's line: refused\r\n"), std::string::npos) << log;
}

TEST_F(FossilTest, TheLineReportsAFailedOpenAndLeavesTheEndingToTheDoor) {
  TempDir dir;
  SetLogFileName(dir.File("door.log"));
  fake.line.refuse_open = true;
  SetComPort(0);
  const auto screen_before = Console().screen.bytes;
  // OpenFossil hands back the outcome and the link's error text. The screen message, the bells,
  // the log entry and the ending are added by InitFossil, as the two tests before this one show.
  LineOpening opening;
  EXPECT_FALSE(EndingOf([&] { opening = OpenFossil(); }).has_value());
  EXPECT_FALSE(opening.opened);
  EXPECT_EQ(opening.error, "refused");
  EXPECT_EQ(Console().screen.bytes, screen_before) << "nothing shown";
  EXPECT_EQ(Console().pending_bells, 0);
  EXPECT_FALSE(std::filesystem::exists(dir.File("door.log"))) << "nothing logged";

  // A refusal leaves the chosen port in place, so a second attempt succeeds without another
  // SetComPort.
  fake.line.refuse_open = false;
  EXPECT_TRUE(OpenFossil().opened);
  EXPECT_EQ(fake.line.opens, 1);
}

TEST_F(FossilTest, ReinitialisingReusesTheOpenLine) {
  OpenLine();
  DeinitFossil();
  InitFossil();
  // DeinitFossil does not give the link up: a second open would make this 2.
  EXPECT_EQ(fake.line.opens, 1);
  SendChar('k');
  EXPECT_EQ(fake.line.from_door, "k");
}

TEST_F(FossilTest, TheCallersSetIsChosenWhenTheLineFirstOpens) {
  using S = CharsetSetting;
  struct Case {
    const char* what;
    S setting;
    bool ansi, avatar;
    const char* answer;  // the terminal's, when it is asked
    bool asked;
    CallerCharset set;
  };
  // The probe is judged by the cursor position the terminal reports. Column 2 in "2;2R" means the
  // probe's character took one cell, so its bytes were decoded as UTF-8; column 3 means two cells,
  // so each byte was shown by itself. Silence counts as CP437. Only a caller with ANSI and without
  // AVATAR is asked or given UTF-8, even when the setting says utf8.
  const Case cases[] = {
      {"auto, ANSI, one cell", S::kAuto, true, false, "\x1b[2;2R", true, CallerCharset::kUtf8},
      {"auto, ANSI, two cells", S::kAuto, true, false, "\x1b[2;3R", true, CallerCharset::kCp437},
      {"auto, ANSI, no answer", S::kAuto, true, false, "", true, CallerCharset::kCp437},
      {"auto, AVATAR", S::kAuto, true, true, "", false, CallerCharset::kCp437},
      {"auto, plain text", S::kAuto, false, false, "", false, CallerCharset::kCp437},
      {"utf8, ANSI", S::kUtf8, true, false, "", false, CallerCharset::kUtf8},
      {"utf8, AVATAR", S::kUtf8, false, true, "", false, CallerCharset::kCp437},
      {"utf8, plain text", S::kUtf8, false, false, "", false, CallerCharset::kCp437},
      {"cp437, ANSI", S::kCp437, true, false, "", false, CallerCharset::kCp437},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The set is kept once chosen, so each case needs a fresh framework and a fresh line. The
    // door's flags are set after the reset.
    ResetFramework();
    fake.line = FakeLine{};
    fake.charset_setting = c.setting;
    fake.Install();
    door.ansi_enabled = c.ansi;
    door.avatar_enabled = c.avatar;
    // Queued before the opening, because the question is asked and its answer read inside
    // OpenLine.
    fake.line.Send(c.answer);
    OpenLine();
    EXPECT_EQ(fake.line.from_door, c.asked ? kCharsetProbe : "");
    EXPECT_EQ(LineCharset(), c.set);
    fake.line.from_door.clear();
    SendChar(0xC9);
    // 0xC9 is the double-line corner of CP437, U+2554 in Unicode: three bytes for a UTF-8 caller,
    // the byte itself for the other.
    EXPECT_EQ(fake.line.from_door, c.set == CallerCharset::kUtf8 ? "\u2554" : "\xC9");

    // Opened again (after a child program): the same set, nobody asked.
    fake.line.from_door.clear();
    DeinitFossil();
    InitFossil();
    EXPECT_EQ(LineCharset(), c.set);
    EXPECT_EQ(fake.line.from_door, "");
  }
}

TEST_F(FossilTest, ASettingThatCannotBeReadIsLoggedAndTheTerminalAsked) {
  TempDir dir;
  SetLogFileName(dir.File("door.log"));
  fake.charset_setting = CharsetSetting::kAuto;
  fake.charset_note = "VORN_CHARSET=latin1 is not cp437, utf8 or auto";
  door.ansi_enabled = true;
  OpenLine();
  EXPECT_EQ(fake.line.from_door, kCharsetProbe);
  EXPECT_NE(dir.Read("DOOR.LOG").find(fake.charset_note), std::string::npos);
}

TEST_F(FossilTest, PurgeSendsABreakOnlyWhenTheModemAsksForIt) {
  OpenLine();
  PurgeOutput();
  EXPECT_EQ(fake.line.purges, 1);
  EXPECT_TRUE(fake.line.breaks.empty());
  EXPECT_EQ(fake.clock.total_waited_ms, 0u);

  door.modem_config.set_send_break(true);
  PurgeOutput();
  EXPECT_EQ(fake.line.purges, 2);
  // The break is switched on and then off again, and the half second it costs passes on the fake
  // clock only.
  EXPECT_EQ(fake.line.breaks, (std::vector<bool>{true, false}));
  EXPECT_EQ(fake.clock.total_waited_ms, 500u);
}

TEST_F(FossilTest, LoweringDtrHangsUp) {
  OpenLine();
  SetDtr(false);
  EXPECT_FALSE(fake.line.dtr);
  EXPECT_FALSE(CarrierPresent());
}

TEST_F(FossilTest, DrainReturnsAtOnceWithoutCarrier) {
  OpenLine();
  fake.line.carrier = false;
  DrainOutput();  // must not wait
  EXPECT_EQ(fake.clock.total_waited_ms, 0u);
}

// A line whose status words come from a script, one per look; the last one
// stays. It counts the looks.
struct StatusScript {
  // Must hold at least one word before the line is used, as Status takes the front without
  // checking.
  std::deque<std::uint16_t> words;
  int looks = 0;
  std::size_t sent = 0;
  // Starts with the carrier up, so sends made before the first look are not held back.
  std::uint16_t last_seen = kStatusCarrier;  // what the last look answered
};
StatusScript* status_script = nullptr;

class ScriptedStatusLink : public Link {
 public:
  std::uint16_t Status() override {
    ++status_script->looks;
    const std::uint16_t s = status_script->words.front();
    if (status_script->words.size() > 1) status_script->words.pop_front();
    status_script->last_seen = s;
    return s;
  }
  // Answers from the last look without counting a new one, which lets a test tell the two kinds of
  // question apart.
  bool CarrierSeen() override { return (status_script->last_seen & kStatusCarrier) != 0; }
  std::uint8_t Receive() override { return 0; }
  // Counts bytes even after the carrier has gone, so a total that stands still shows that the door
  // itself held them back.
  void Send(std::uint8_t) override { ++status_script->sent; }
  void Send(const std::uint8_t*, std::size_t n) override { status_script->sent += n; }
  void Purge() override {}
  void SetDtr(bool) override {}
  void Break(bool) override {}
  void Pump() override {}
  int WaitFd() const override { return -1; }
  std::string ChildSpec() const override { return "fd:99"; }
};

std::unique_ptr<Link> OpenScriptedStatus(int, std::string&) {
  return std::make_unique<ScriptedStatusLink>();
}

class DrainTest : public FossilTest {
 protected:
  // The base goes first, so that its own setup cannot replace the factory installed here.
  void SetUp() override {
    FossilTest::SetUp();
    status_script = &script;
    ChangePlatform().open_link = &OpenScriptedStatus;
  }
  // The script dies with the fixture, so the global pointer must not outlast it.
  void TearDown() override { status_script = nullptr; }
  StatusScript script;
};

class StatusScriptTest : public DrainTest {};

// The door's sends ask the carrier the line's last look found and never make
// a look of their own; a look that finds the carrier gone stops them.
TEST_F(StatusScriptTest, SendingAsksTheCarrierTheLineLastSaw) {
  script.words = {kStatusCarrier};
  OpenLine();
  // Taken after the opening, which may look at the line itself.
  const int looks = script.looks;
  for (int i = 0; i < 100; ++i) {
    SendChar('x');
    SendString("abc");
  }
  EXPECT_EQ(script.looks, looks);
  // 100 rounds of one character and three more make 400 bytes.
  EXPECT_EQ(script.sent, 400u);
  // The carrier drops: what is sent before a look still goes to the line
  // (which a real line drops), nothing after the look that saw it.
  script.words = {0};
  SendString("abc");
  EXPECT_EQ(script.sent, 403u);
  // This is the look that finds the carrier gone; from here on the sends are dropped before they
  // reach the link.
  EXPECT_FALSE(CarrierPresent());
  SendChar('x');
  SendString("abc");
  EXPECT_EQ(script.sent, 403u);
}

TEST_F(DrainTest, WaitsExactlyWhileCarrierIsUpAndOutputIsQueued) {
  // Carrier without the output-empty bit, the one combination that keeps the drain waiting. With
  // {busy, busy, 0} the first two looks wait and the third finds no carrier, which makes 3.
  constexpr std::uint16_t busy = kStatusCarrier;
  struct Case {
    const char* what;
    std::deque<std::uint16_t> words;
    int looks;
  } cases[] = {
      {"empty at once", {kStatusCarrier | kStatusOutputEmpty}, 1},
      {"three looks busy, then empty", {busy, busy, busy, kStatusCarrier | kStatusOutputEmpty}, 4},
      {"busy, then the carrier goes", {busy, busy, 0}, 3},
      {"busy with data waiting counts as busy", {busy | kStatusDataReady, kStatusOutputEmpty}, 2},
  };
  OpenLine();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    script.words = c.words;
    script.looks = 0;
    // A key left waiting shows that the drain does not swallow what the sysop types.
    fake.keyboard.Type("k");
    DrainOutput();
    EXPECT_EQ(script.looks, c.looks);
    EXPECT_EQ(fake.keyboard.keys.size(), 1u) << "the keyboard is not read";
    fake.keyboard.keys.clear();
  }
}

// A request to end or a hang-up signal ends the wait for output to drain: the
// door is ending, nobody waits for the caller.
TEST_F(DrainTest, ASignalledEndingEndsTheWait) {
  InstallSignalHandlers();
  OpenLine();
  for (const int sig : {SIGTERM, SIGHUP}) {
    ResetSignalFlags();
    script.words = {kStatusCarrier};  // never empty
    script.looks = 0;
    // The handler has run by the time raise returns, so the flag already stands when the drain
    // begins. The script never reports empty output, so only that flag can end the wait after a
    // single look.
    raise(sig);
    DrainOutput();
    EXPECT_EQ(script.looks, 1) << sig;
  }
  // Clears the request, so that it does not end the waits of later tests.
  ResetSignalFlags();
}

// The caller's line on a real socket, its time the fake clock's.
FakeClock* drain_clock = nullptr;
int drain_fd = -1;
// The fake clock counts milliseconds, the link microseconds.
std::uint64_t DrainClockUs() { return drain_clock->total_waited_ms * 1000; }
std::unique_ptr<Link> OpenSocketLine(int, std::string&) {
  FdLinkSetup setup;
  setup.read_fd = setup.write_fd = drain_fd;
  setup.now_us = &DrainClockUs;
  return std::make_unique<FdLink>(setup);
}

// A caller who takes nothing no longer holds the drain for ever: after as
// long as a TCP connection waits for its data to be taken, the line counts
// as hung up and the drain ends.

TEST_F(FossilTest, DrainGivesUpOnACallerWhoTakesNothing) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  drain_clock = &fake.clock;
  drain_fd = sv[0];
  ChangePlatform().open_link = &OpenSocketLine;
  OpenLine();
  // The other end, sv[1], stays open but is never read, so this text is never taken.
  const std::string text(40 * 1024, 'x');
  SendString(text);
  ASSERT_TRUE(CarrierPresent());
  DrainOutput();
  EXPECT_FALSE(CarrierPresent());
  // The limit is in microseconds and the clock in milliseconds, hence the division. The wait must
  // last the full limit and may overrun it by at most 100 ms.
  EXPECT_GE(fake.clock.total_waited_ms, FdLink::kStallLimitUs / 1000);
  EXPECT_LE(fake.clock.total_waited_ms, FdLink::kStallLimitUs / 1000 + 100);
  // The link is let go before its descriptor is closed, so that it cannot touch a closed or reused
  // number.
  ResetFossil();
  close(sv[0]);
  close(sv[1]);
}

}  // namespace
}  // namespace vorn::test
