#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <tuple>

#include "app/reset.h"
#include "door/startup.h"
#include "input/key_input.h"
#include "link/fossil.h"
#include "term/ansi_renderer.h"
#include "term/avatar_layer.h"
#include "term/code_interpreter.h"
#include "term/pipeline.h"
#include "term/pipeline_fixture.h"

namespace vorn::test {
namespace {

class TextDeviceTest : public PipelineTest {
 protected:
  // The device polls input once after every transfer; with no stop keys
  // that is the only poll, and every poll refreshes the sysop's display.
  int Polls() const { return fake.display.refreshes; }

  // A door just started for a caller on `terminal`, the line open, the
  // device bound; with `stop_keys`, a set holding a key nobody presses.
  void StartAfresh(Terminal terminal, bool stop_keys) {
    ResetFramework();
    fake.line = FakeLine{};
    fake.Install();
    door.door_started = true;
    door.exitinfo.set_status_line_page(10);
    door.exitinfo.set_time_left(600);
    UseTerminal(terminal);
    SetComPort(0);
    InitFossil();
    BindDoorDevice();
    if (stop_keys) SetStopKeys("\xfe");
  }
};

TEST_F(TextDeviceTest, WritesReachThePipelineInChunksOf128) {
  const struct {
    std::size_t bytes;
    int transfers;
  } cases[] = {{0, 1}, {1, 1}, {127, 1}, {128, 2}, {129, 2}, {300, 3}, {512, 5}};
  for (const auto& c : cases) {
    const int before = Polls();
    OutWrite(std::string(c.bytes, 'x'));
    EXPECT_EQ(Polls() - before, c.transfers) << c.bytes;
    EXPECT_EQ(TextDevice().position, 0u);
  }
  EXPECT_EQ(Sent(), std::string(0 + 1 + 127 + 128 + 129 + 300 + 512, 'x'));
}

TEST_F(TextDeviceTest, ALineIsOneWriteCall) {
  const int before = Polls();
  OutWriteLn("hello");
  EXPECT_EQ(Polls() - before, 1);
  EXPECT_EQ(Sent(), "hello\r\n");
  EXPECT_EQ(Row(1), "hello");
  EXPECT_EQ(Y(), 2);
}

TEST_F(TextDeviceTest, ACodeMayStraddleTwoChunks) {
  OutWrite(std::string(126, '.') + "`f14:x");
  EXPECT_EQ(CurrentAttribute(), 0x0E);
  EXPECT_EQ(Sent(), std::string(126, '.') + "\x1b[1;33mx");
}

TEST_F(TextDeviceTest, WritesMadeWhileProcessingAreHandledInside) {
  // The draw code writes its run through the device while the chunk that
  // holds it is being processed; the run appears in place.
  OutWrite("<`d61,3:>");
  EXPECT_EQ(Row(1), "<===>");
  EXPECT_EQ(Sent(), "<===>");
}

TEST_F(TextDeviceTest, BeforeBindingOutputIsThePlainConsole) {
  RestoreStandardStreams();
  OutWrite("`f14:x");
  EXPECT_EQ(Row(1), "`f14:x");
  EXPECT_EQ(Sent(), "");
  EXPECT_EQ(CurrentAttribute(), 0x07);
}

TEST_F(TextDeviceTest, LocalModeShowsOnlyLocally) {
  door.local_mode = true;
  OutWrite("`f14:local");
  EXPECT_EQ(Row(1), "local");
  EXPECT_EQ(AttrAt(1, 1), 0x0E);
  EXPECT_EQ(Sent(), "");
}

TEST_F(TextDeviceTest, AStopKeyStopsOutputAfterTheByteBeingProcessed) {
  SetStopKeys("s");
  fake.keyboard.Type("s");
  OutWrite("abcdef");
  EXPECT_EQ(Row(1), "a");
  EXPECT_EQ(Sent(), "a");
  ASSERT_FALSE(StopKeySet().empty());
  EXPECT_EQ(StopKeySet()[0], '\0');
  // Nothing more is shown until the set is replaced or emptied.
  OutWrite("more");
  EXPECT_EQ(Row(1), "a");
  // The key can be read again.
  EXPECT_EQ(GetKey(), 's');
  SetStopKeys("");
  OutWrite("b");
  EXPECT_EQ(Row(1), "ab");
}

TEST_F(TextDeviceTest, AStopKeyFromTheCallerGoesBackToTheCallersQueue) {
  SetStopKeys("sS");
  fake.line.Send("S");
  OutWrite("xyz");
  EXPECT_EQ(Sent(), "x");
  EXPECT_EQ(KeyInput().caller_key_queue, "S");
  EXPECT_TRUE(KeyInput().local_key_queue.empty());
}

TEST_F(TextDeviceTest, OtherKeysDuringOutputAreDiscarded) {
  SetStopKeys("s");
  fake.keyboard.Type("q");
  fake.keyboard.TypeExtended(0x48);
  OutWrite("abcdef");
  EXPECT_EQ(Row(1), "abcdef");
  EXPECT_TRUE(KeyInput().local_key_queue.empty());
  EXPECT_FALSE(StopKeySet().empty());
  EXPECT_EQ(StopKeySet(), "s");
}

TEST_F(TextDeviceTest, StopRequested) {
  struct Case {
    const char* what;
    std::string set;
    std::string local_keys;
    bool extended;
    bool answer;
    std::string queue_after;
    std::string set_after;
  };
  const std::string stopped = std::string(1, '\0') + "s";
  const Case cases[] = {
      {"empty set, no key", "", "", false, false, "", ""},
      {"empty set, a key waits", "", "x", false, true, "x", ""},
      {"marked stopped", stopped, "", false, true, "", stopped},
      {"a stop key", "sS", "S", false, true, "S", "sS"},
      {"another key", "sS", "x", false, false, "", "sS"},
      {"an extended key", "sS", "", true, false, "", "sS"},
      {"no key", "sS", "", false, false, "", "sS"},
  };
  for (const Case& c : cases) {
    ResetKeyInput();
    fake.keyboard.keys.clear();
    TextDeviceForTests().stop_keys = c.set;
    fake.keyboard.Type(c.local_keys);
    if (c.extended) fake.keyboard.TypeExtended(0x50);
    EXPECT_EQ(StopRequested(), c.answer) << c.what;
    PollInput();
    EXPECT_EQ(KeyInput().local_key_queue, c.queue_after) << c.what;
    EXPECT_EQ(StopKeySet(), c.set_after) << c.what;
  }
}

TEST_F(TextDeviceTest, WaitForStopKeyReturnsTheKeyAndPurgesTheLine) {
  SetStopKeys("sS");
  fake.keyboard.Type("xqS");
  EXPECT_EQ(WaitForStopKey(), 'S');
  EXPECT_EQ(fake.line.purges, 1);
  EXPECT_TRUE(StopKeySet().empty());
  EXPECT_TRUE(KeyInput().local_key_queue.empty());
}

TEST_F(TextDeviceTest, WaitForStopKeyAfterOutputWasStopped) {
  SetStopKeys("s");
  fake.keyboard.Type("s");
  OutWrite("abc");
  EXPECT_EQ(WaitForStopKey(), 's');
  EXPECT_TRUE(StopKeySet().empty());
  OutWrite("d");
  EXPECT_EQ(Row(1), "ad");
}

TEST_F(TextDeviceTest, WaitForStopKeyWaitsForAKey) {
  SetStopKeys("s");
  int waits = 0;
  fake.clock.on_wait = [&] {
    if (++waits == 3) fake.keyboard.Type("s");
  };
  EXPECT_EQ(WaitForStopKey(), 's');
  EXPECT_GE(waits, 3);
}

TEST_F(TextDeviceTest, LocalModeDoesNotPurge) {
  door.local_mode = true;
  SetStopKeys("s");
  fake.keyboard.Type("s");
  EXPECT_EQ(WaitForStopKey(), 's');
  EXPECT_EQ(fake.line.purges, 0);
}

TEST_F(TextDeviceTest, SetStopKeysKeepsAtMost255) {
  SetStopKeys(std::string(300, 'k'));
  EXPECT_EQ(StopKeySet().size(), 255u);
}

TEST_F(TextDeviceTest, FlushKeysDiscardsWhatIsWaiting) {
  fake.keyboard.Type("abc");
  fake.line.Send("de");
  FlushKeys();
  EXPECT_FALSE(PollInput());
  EXPECT_TRUE(fake.keyboard.keys.empty());
  EXPECT_TRUE(fake.line.to_door.empty());
}

// Without stop keys plain text goes through in runs; with stop keys every
// byte is polled for and goes through alone. Both must give the caller and
// the local screen the same.
TEST_F(TextDeviceTest, RunsOfPlainTextMatchByteByByteOutput) {
  const std::string pieces[] = {"abc",     "\r\n",       "`f14:",   "``",       "`q",
                                "\x1b[1;32m", "\x1b[5;9H", "\x1b[K",  "\x16\x01\x1e", "\x16\x08\x03\x04",
                                "\x19*\x04", "\x16\x09",  "\x16\x0e", "\x0c",      "`x+3:",
                                "\b",      "\x1b",      "`d45,3:", "\x16\x19\x02xy\x03", "\xb0\xb1\xb2"};
  for (int seed = 0; seed < 300; ++seed) {
    std::mt19937 rng(seed);
    std::string text;
    for (int i = 0; i < 40; ++i) text += pieces[rng() % std::size(pieces)];
    const Terminal terminal = static_cast<Terminal>(seed % 3);
    auto run = [&](bool stop_keys) {
      StartAfresh(terminal, stop_keys);
      for (std::size_t at = 0; at < text.size(); at += 50) OutWrite(text.substr(at, 50));
      return std::make_pair(Sent(), Console().screen);
    };
    const auto runs = run(false);
    const auto single = run(true);
    EXPECT_EQ(runs.first, single.first) << "seed " << seed;
    EXPECT_TRUE(runs.second == single.second) << "seed " << seed;
  }
}

// Text and ANSI sequences go to the caller and to the renderer in runs. The
// caller and the local screen get what the stages give when each byte goes
// through them alone, sequences cut at any byte, insert mode and open codes
// among them, with and without stop keys.
TEST_F(TextDeviceTest, RunsWithSequencesMatchTheStagesByteByByte) {
  const std::string pieces[] = {
      "abc",        "\xb0\xdb\xdf", "\r\n",          "\b",          "\x1b[1;32m",     "\x1b[5;9H",
      "\x1b[K",     "\x1b[s",         "\x1b[u",        "\x1b[2J",     "\x1b[3C",        "\x1b[255D",
      "\x1b[L",     "\x1b[2M",        "\x1b[0;1;5;40m", "\x1b[300m",  "\x1b[?7h",       "\x1b",
      "\x1b[",      "\x1b[12",        ";",             "`f14:",      "`",              "\x16\x09",
      "\x16\x01\x1e", "\x19*\x03",      "\x0c",          "\x06",        "\x1b[6n"};
  for (int seed = 0; seed < 300; ++seed) {
    std::mt19937 rng(seed);
    std::string text;
    for (int i = 0; i < 60; ++i) text += pieces[rng() % std::size(pieces)];
    const Terminal terminal = static_cast<Terminal>(seed % 3);
    auto result = [&] {
      return std::make_tuple(Sent(), Console().screen, CurrentAttribute(), CallerAttribute(),
                             ConsoleWhereX(), ConsoleWhereY());
    };
    // Each byte alone through the AVATAR layer, the interpreter, the line and
    // the renderer.
    StartAfresh(terminal, false);
    for (const char ch : text) {
      std::string passed, shown;
      AvatarLayer(static_cast<std::uint8_t>(ch), passed);
      for (const char p : passed) InterpretChar(static_cast<std::uint8_t>(p), shown);
      SendBytes(reinterpret_cast<const std::uint8_t*>(shown.data()), shown.size());
      for (const char c : shown) RenderChar(static_cast<std::uint8_t>(c));
    }
    const auto by_byte = result();
    for (const auto& [piece, stop_keys] : {std::pair{text.size(), false}, std::pair{std::size_t{50}, true}}) {
      StartAfresh(terminal, stop_keys);
      for (std::size_t at = 0; at < text.size(); at += piece) OutWrite(text.substr(at, piece));
      EXPECT_TRUE(result() == by_byte) << "seed " << seed << (stop_keys ? ", stop keys" : "");
    }
  }
}

// With stop keys set, a look for a stop key is due every 32 bytes, and made
// only while a device may have something new for it: a view epoch moved, or
// a key queued. The poll after the transfer is made in any case, and a key it
// finds stops the output at the start of the next one.
TEST_F(TextDeviceTest, AStopKeyIsLookedForWhenADeviceMayHaveSomethingNew) {
  const struct {
    bool keyboard_moves, line_moves;
    int polls;  // during 120 bytes: 4 looks and the poll after the transfer
  } cases[] = {{false, false, 1}, {true, false, 5}, {false, true, 5}, {true, true, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.keyboard_moves << c.line_moves);
    fake.keyboard.view_epoch = c.keyboard_moves ? std::nullopt : std::optional<std::uint64_t>(7);
    fake.line.view_epoch = c.line_moves ? std::nullopt : std::optional<std::uint64_t>(9);
    SetStopKeys("s");
    PollInput();
    const int before = Polls();
    OutWrite(std::string(120, 'x'));
    EXPECT_EQ(Polls() - before, c.polls);
  }
  // The devices as the last poll saw them, a key typed meanwhile: the poll
  // after the transfer takes it, and nothing after it goes out.
  fake.keyboard.view_epoch = 7;
  fake.line.view_epoch = 9;
  PollInput();
  fake.line.from_door.clear();
  fake.keyboard.Type("s");
  OutWrite(std::string(120, 'x'));
  EXPECT_EQ(fake.line.from_door.size(), 120u);
  OutWrite(std::string(120, 'y'));
  EXPECT_EQ(fake.line.from_door.size(), 121u);
  EXPECT_TRUE(OutputStopped());
  EXPECT_EQ(GetKey(), 's');
}

class LineInputTest : public TextDeviceTest {};

TEST_F(LineInputTest, EditsAndEchoesTheLine) {
  fake.keyboard.Type("ab\bc`d\x01\x1b\x7f");
  fake.keyboard.TypeExtended(0x4B);  // Left: ignored
  fake.keyboard.Type("e\r");
  EXPECT_EQ(InReadLn(), "ac`d\x7f" "e");
  // The backtick is written twice, so it shows once on both sides.
  EXPECT_EQ(Sent(), "ab\b \bc`d\x7f" "e\r\n");
  EXPECT_EQ(Row(1), "ac`d\x7f" "e");
  EXPECT_EQ(Y(), 2);
  EXPECT_EQ(CodeInterpreter().code.length, 0u);
}

TEST_F(LineInputTest, BackspaceOnAnEmptyLineDoesNothing) {
  fake.keyboard.Type("\b\bx\r");
  EXPECT_EQ(InReadLn(), "x");
  EXPECT_EQ(Sent(), "x\r\n");
}

TEST_F(LineInputTest, AFullLineTakesNoMoreCharacters) {
  fake.keyboard.Type(std::string(130, 'x') + "\b" + "yz\r");
  const std::string line = InReadLn();
  // 126 fit; the four beyond are neither taken nor shown; after a
  // backspace there is room for one more.
  EXPECT_EQ(line, std::string(125, 'x') + "y");
  EXPECT_EQ(Sent(), std::string(126, 'x') + "\b \by\r\n");
}

TEST_F(LineInputTest, KeysFromTheCallerCount) {
  fake.line.Send("hi\r");
  EXPECT_EQ(InReadLn(), "hi");
}

TEST_F(LineInputTest, BeforeStartUpTheLocalConsoleEchoes) {
  RestoreStandardStreams();
  door.door_started = false;
  fake.keyboard.Type("o`k\r");
  EXPECT_EQ(InReadLn(), "o`k");
  EXPECT_EQ(Row(1), "o`k");
  EXPECT_EQ(Sent(), "");
}

}  // namespace
}  // namespace vorn::test

namespace vorn::test {
namespace {

// A display that lets a stop key arrive while output runs: on its n-th
// refresh (every poll refreshes it) the sysop presses the key.
class KeyArrivingDisplay : public Display {
 public:
  KeyArrivingDisplay(FakePlatform& fake, int on_refresh) : fake_(fake), on_refresh_(on_refresh) {}
  void Refresh(bool) override {
    if (++refreshes_ == on_refresh_) {
      fake_.keyboard.Type("s");
      sent_when_pressed = fake_.line.from_door.size();
    }
  }
  void Suspend() override {}
  void Resume() override {}
  std::size_t sent_when_pressed = 0;

 private:
  FakePlatform& fake_;
  int on_refresh_;
  int refreshes_ = 0;
};

TEST_F(TextDeviceTest, AStopKeyArrivingDuringOutputIsSeenWithinAFewBytes) {
  for (int press_at : {2, 3, 4}) {
    SetStopKeys("s");
    fake.line.from_door.clear();
    KeyArrivingDisplay display(fake, press_at);
    ChangePlatform().display = &display;
    OutWrite(std::string(120, 'x'));
    ChangePlatform().display = &fake.display;
    const std::size_t shown = fake.line.from_door.size();
    EXPECT_GT(shown, display.sent_when_pressed) << press_at;
    EXPECT_LE(shown, display.sent_when_pressed + 32) << press_at;
    EXPECT_LT(shown, 120u) << press_at;
    ASSERT_FALSE(StopKeySet().empty());
    EXPECT_EQ(StopKeySet()[0], '\0');
    EXPECT_EQ(GetKey(), 's');
  }
}

}  // namespace
}  // namespace vorn::test

namespace vorn::test {
namespace {

// Output stopped in the middle of a code skips the code's rest: what was
// gathered of it is dropped, so the output after the stop shows as written
// instead of completing a code with it (or, for a display file name or a
// command in text, being gathered into it).
TEST_F(TextDeviceTest, ACodeCutByAStopIsDroppedWithTheRestOfTheOutput) {
  const struct {
    const char* what;
    Terminal terminal;
    std::string before;   // written before the stop key is pressed
    std::string stopped;  // written after: only its first byte goes through
  } cases[] = {
      {"an AVATAR command", Terminal::kAvatar, "", "\x16\x01\x1f" "X"},
      {"an AVATAR command's parameters", Terminal::kAvatar, "\x16", "\x08\x05\x05" "X"},
      {"a backtick code", Terminal::kAnsi, "", "`f14:X"},
      {"a Ctrl-K code", Terminal::kAnsi, "", "\x0b" "AX"},
      {"a display file name", Terminal::kAnsi, "\x0b", "!NEWS|X"},
      {"a colour", Terminal::kAnsi, "\x0b", "[1FX"},
      {"a command in text", Terminal::kAnsi, "\x18", "prog|X"},
  };
  door.host_config.set_text_dos_commands(true);
  for (const auto& c : cases) {
    StartAfresh(c.terminal, false);
    door.host_config.set_text_dos_commands(true);
    ConsoleGotoXY(1, 1);

    OutWrite(c.before);
    SetStopKeys("s");
    fake.keyboard.Type("s");
    OutWrite(c.stopped);
    EXPECT_EQ(WaitForStopKey(), 's') << c.what;
    Sent();
    OutWrite("Hi|");
    EXPECT_EQ(Sent(), "Hi|") << c.what;
    EXPECT_EQ(Row(1), "Hi|") << c.what;
    EXPECT_EQ(CurrentAttribute(), 0x07) << c.what;
    EXPECT_TRUE(fake.runner.runs.empty()) << c.what;
  }
}

}  // namespace
}  // namespace vorn::test
