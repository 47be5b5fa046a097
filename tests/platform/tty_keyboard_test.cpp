// The terminal keyboard on a real pseudo-terminal: keys typed on the master
// side come out as PC keys.
#include <gtest/gtest.h>

#include <string>
#include <fcntl.h>
#include <csignal>
#include <sys/wait.h>

#include "console/key_decoder.h"
#include "platform/ending.h"
#include "platform/signals.h"
#include "platform/tty_keyboard.h"
#include "pty_pair.h"

namespace vorn {
namespace {

using test::PtyPair;

// The tests move this clock by hand, in microseconds, so the keyboard's time limits can be met
// exactly without sleeping.
std::uint64_t g_now = 0;
std::uint64_t FakeNow() { return g_now; }

class TtyKeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSignalFlags();
    g_now = 5000000;
    term = pty.Terminal();
    ASSERT_TRUE(TakeTerminal(*term));
    pty.Drain();
  }
  // Also runs after the test that closes the master side, so giving back has to cope with a
  // terminal that has hung up.
  void TearDown() override { GiveBackTerminal(*term); }

  // What KeyWaiting sees after the clock has moved on by `us`.
  bool WaitingAfter(TtyKeyboard& kb, std::uint64_t us) {
    // The clock moves before the look, so a step of a full kRefreshInterval lets this very call
    // read the device.
    g_now += us;
    return kb.KeyWaiting();
  }

  // Declared before term, so it is destroyed after the fixture has let go of the terminal.
  PtyPair pty;
  std::shared_ptr<TtyTerminal> term;
};

TEST_F(TtyKeyboardTest, TypedSequencesBecomeKeys) {
  TtyKeyboard kb(term, FakeNow);
  struct Row {
    const char* typed;
    std::uint8_t ascii, scan, flags;
  };
  // The Alt row is written as two literals because C is a hex digit and would be swallowed by the
  // \x1b escape. In cursor and function key sequences the number after the semicolon is one more
  // than the modifier bits, so 5 means Ctrl. The two bytes C3 A9 are one UTF-8 character and come
  // out as the single code page 437 byte 82h.
  const Row rows[] = {
      {"a", 'a', 0, 0},
      {"\x1b[A", 0, 0x48, 0},
      {"\x1bOP", 0, 0x3B, 0},
      {"\x1b[1;5D", 0, 0x73, kShiftFlagCtrl},
      {"\x1b" "C", 0, 0x2E, kShiftFlagAlt | kShiftFlagShift},
      {"\xc3\xa9", 0x82, 0, 0},
      {"\x7f", 0x08, 0, 0},
      {"\r", 0x0D, 0, 0},
      {"\x03", 0x03, 0, 0},  // Ctrl-C is a key, never a signal
      {"\x1a", 0x1A, 0, 0},  // so is Ctrl-Z
  };
  for (const Row& r : rows) {
    pty.Type(r.typed);
    ASSERT_TRUE(WaitingAfter(kb, TtyKeyboard::kRefreshInterval)) << r.typed;
    const PcKey k = kb.ReadKey();
    EXPECT_EQ(k.ascii, r.ascii) << r.typed;
    EXPECT_EQ(k.scan, r.scan) << r.typed;
    EXPECT_EQ(kb.ShiftFlags(), r.flags) << r.typed;
    // A sequence must give exactly one key; bytes left over from it would show up here as another.
    EXPECT_FALSE(WaitingAfter(kb, TtyKeyboard::kRefreshInterval)) << r.typed;
  }
}

TEST_F(TtyKeyboardTest, SignalsFromTheKeyboardAreOff) {
  TtyKeyboard kb(term, FakeNow);
  termios now{};
  // Modes belong to the terminal device, so asking through the slave shows what TakeTerminal set
  // in SetUp.
  tcgetattr(pty.slave(), &now);
  EXPECT_EQ(now.c_lflag & ISIG, 0u);
}

TEST_F(TtyKeyboardTest, ALoneEscIsTheEscKeyAfterAShortWait) {
  TtyKeyboard kb(term, FakeNow);
  pty.Type("\x1b");
  // This look reads the ESC and starts its wait. Half of kEscWait leaves it pending, and the
  // second half lands exactly on the limit, which already counts as over.
  EXPECT_FALSE(WaitingAfter(kb, TtyKeyboard::kRefreshInterval));
  EXPECT_FALSE(WaitingAfter(kb, TtyKeyboard::kEscWait / 2));
  EXPECT_TRUE(WaitingAfter(kb, TtyKeyboard::kEscWait / 2));
  const PcKey k = kb.ReadKey();
  EXPECT_EQ(k.ascii, 0x1B);
  EXPECT_EQ(k.scan, 0);
}

TEST_F(TtyKeyboardTest, ASequenceSplitAcrossReadsIsOneKey) {
  TtyKeyboard kb(term, FakeNow);
  pty.Type("\x1b[");
  // The unfinished sequence is held between looks because the steps are much shorter than
  // kEscWait. The three pieces join to ESC [ 2 4 ~.
  EXPECT_FALSE(WaitingAfter(kb, TtyKeyboard::kRefreshInterval));
  pty.Type("2");
  EXPECT_FALSE(WaitingAfter(kb, TtyKeyboard::kRefreshInterval));
  pty.Type("4~");
  ASSERT_TRUE(WaitingAfter(kb, TtyKeyboard::kRefreshInterval));
  EXPECT_EQ(kb.ReadKey().scan, 0x86);  // F12
}

TEST_F(TtyKeyboardTest, EscThenALetterAfterTheWaitAreTwoKeys) {
  TtyKeyboard kb(term, FakeNow);
  pty.Type("\x1b");
  EXPECT_FALSE(WaitingAfter(kb, TtyKeyboard::kRefreshInterval));
  // The wait has run out before the x is typed, so ESC is already a key of its own and the two
  // cannot merge into Alt-X. The plain ascii with scan 0 below proves it.
  ASSERT_TRUE(WaitingAfter(kb, TtyKeyboard::kEscWait));
  pty.Type("x");
  EXPECT_EQ(kb.ReadKey().ascii, 0x1B);
  ASSERT_TRUE(WaitingAfter(kb, TtyKeyboard::kRefreshInterval));
  const PcKey x = kb.ReadKey();
  EXPECT_EQ(x.ascii, 'x');
  EXPECT_EQ(x.scan, 0);
}

TEST_F(TtyKeyboardTest, TheDeviceIsReadAtMostOnceAMillisecond) {
  TtyKeyboard kb(term, FakeNow);
  EXPECT_FALSE(kb.KeyWaiting());  // reads: nothing there
  pty.Type("k");
  EXPECT_FALSE(WaitingAfter(kb, TtyKeyboard::kRefreshInterval / 2));  // too soon to look again
  // The two halves add up to one full interval since the first look, so the device may be read
  // again.
  EXPECT_TRUE(WaitingAfter(kb, TtyKeyboard::kRefreshInterval / 2));
  EXPECT_EQ(kb.ReadKey().ascii, 'k');
}

// A poll is worth making only when the view epoch has moved: it stays within
// the millisecond at which the device is read, and moves with the next one
// and with a Pump (after which the device is read at once).
TEST_F(TtyKeyboardTest, TheViewEpochMovesWithTheMillisecondAndAPump) {
  TtyKeyboard kb(term, FakeNow);
  g_now = 7 * TtyKeyboard::kRefreshInterval;
  const std::uint64_t e = kb.ViewEpoch();
  g_now += TtyKeyboard::kRefreshInterval - 1;
  EXPECT_EQ(kb.ViewEpoch(), e);
  g_now += 1;
  const std::uint64_t next = kb.ViewEpoch();
  EXPECT_NE(next, e);
  kb.Pump();
  EXPECT_NE(kb.ViewEpoch(), next);
}

// The idle wait ends when a lone ESC's wait is over, and the keyboard reads
// the device at once after the wait (the key that woke it is there).
TEST_F(TtyKeyboardTest, TheIdleWaitKnowsWhenTheKeyboardIsDue) {
  TtyKeyboard kb(term, FakeNow);
  EXPECT_EQ(kb.NextLookInUs(), kNoWake) << "nothing pending";
  pty.Type("\x1b");
  ASSERT_FALSE(WaitingAfter(kb, TtyKeyboard::kRefreshInterval));
  // The wait is counted from the look that read the ESC, and the clock has not moved since.
  EXPECT_EQ(kb.NextLookInUs(), TtyKeyboard::kEscWait);
  g_now += 10000;
  EXPECT_EQ(kb.NextLookInUs(), TtyKeyboard::kEscWait - 10000);
  g_now += TtyKeyboard::kEscWait;
  // By now kEscWait plus 10000 has passed; an overdue key gives 0, not a negative difference
  // wrapped round.
  EXPECT_EQ(kb.NextLookInUs(), 0u);
  EXPECT_TRUE(kb.KeyWaiting());
  EXPECT_EQ(kb.ReadKey().ascii, 0x1B);
  EXPECT_EQ(kb.NextLookInUs(), kNoWake);

  pty.Type("k");
  EXPECT_FALSE(WaitingAfter(kb, TtyKeyboard::kRefreshInterval / 2)) << "too soon to look again";
  // Pump lifts the limit for the next look, so the key is found although the clock stands at half
  // an interval.
  kb.Pump();
  EXPECT_TRUE(kb.KeyWaiting()) << "after a wait it looks at once";
  EXPECT_EQ(kb.ReadKey().ascii, 'k');
}

TEST_F(TtyKeyboardTest, ShiftFlagsAreThoseOfTheKeyReadLast) {
  TtyKeyboard kb(term, FakeNow);
  EXPECT_EQ(kb.ShiftFlags(), 0);
  // Both keys arrive in one read, Shift-F1 and then a plain q. The flags must follow the key
  // handed out, not the last one decoded, and must drop back to 0 with the q.
  pty.Type("\x1b[1;2P" "q");
  ASSERT_TRUE(WaitingAfter(kb, TtyKeyboard::kRefreshInterval));
  EXPECT_EQ(kb.ShiftFlags(), 0);  // queued, not yet read
  EXPECT_EQ(kb.ReadKey().scan, 0x54);
  EXPECT_EQ(kb.ShiftFlags(), kShiftFlagShift);
  EXPECT_EQ(kb.ReadKey().ascii, 'q');
  EXPECT_EQ(kb.ShiftFlags(), 0);
}

TEST_F(TtyKeyboardTest, ReadKeyWaitsForAKey) {
  TtyKeyboard kb(term);  // real time
  // The key may be typed before or after ReadKey starts to wait; either order must give Page Down.
  std::thread typist([this] { pty.TypeNoWait("\x1b[6~"); });
  const PcKey k = kb.ReadKey();
  typist.join();
  EXPECT_EQ(k.ascii, 0);
  EXPECT_EQ(k.scan, 0x51);
}

TEST_F(TtyKeyboardTest, ReadKeyGivesTheLoneEscWhenTheWaitIsOver) {
  // With a clock that never moves, the real wait still ends the sequence.
  TtyKeyboard kb(term, FakeNow);
  pty.Type("\x1b");
  EXPECT_EQ(kb.ReadKey().ascii, 0x1B);
}

TEST_F(TtyKeyboardTest, ManyKeysArriveInOrder) {
  TtyKeyboard kb(term, FakeNow);
  std::string typed;
  // The repeating alphabet makes a lost, doubled or swapped key show up as a mismatch in the final
  // comparison.
  for (int i = 0; i < 300; ++i) typed += static_cast<char>('a' + i % 26);
  pty.Type(typed);
  std::string got;
  while (got.size() < typed.size()) {
    if (!WaitingAfter(kb, TtyKeyboard::kRefreshInterval)) continue;
    got += static_cast<char>(kb.ReadKey().ascii);
  }
  EXPECT_EQ(got, typed);
}

TEST_F(TtyKeyboardTest, NothingIsReadWhileTheTerminalIsGivenBack) {
  TtyKeyboard kb(term, FakeNow);
  EXPECT_EQ(kb.WaitFd(), pty.slave());
  GiveBackTerminal(*term);
  // With no descriptor to offer, an idle wait cannot be woken by input meant for another program.
  EXPECT_EQ(kb.WaitFd(), -1);
  // In line mode input becomes readable only once a newline ends it, so without the newline the
  // byte count below would not show that both bytes were left alone.
  pty.Type("z\n");  // a whole line, readable in the terminal's own mode
  EXPECT_FALSE(WaitingAfter(kb, TtyKeyboard::kRefreshInterval));
  int avail = 0;
  ioctl(pty.slave(), FIONREAD, &avail);
  EXPECT_EQ(avail, 2);  // left for whoever has the terminal now
  ASSERT_TRUE(TakeTerminal(*term));
  EXPECT_TRUE(WaitingAfter(kb, TtyKeyboard::kRefreshInterval));
  EXPECT_EQ(kb.ReadKey().ascii, 'z');
  EXPECT_EQ(kb.ReadKey().ascii, 0x0A);
}

// Another program sets the terminal's modes under the door (a shell's own,
// canonical input with echo): the keyboard never blocks on it, and at its
// next look at the modes it puts the door's back. Run in a child with an
// alarm, since a read that blocks would hold the test for ever.
TEST_F(TtyKeyboardTest, ModesChangedUnderTheDoorNeverBlockAndArePutBack) {
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    alarm(5);
    // The terminal taken by this process: only the process that took it
    // touches its modes.
    GiveBackTerminal(*term);
    auto mine = pty.Terminal();
    if (!TakeTerminal(*mine)) _exit(8);
    TtyKeyboard kb(mine, FakeNow);
    kb.KeyWaiting();  // the first look at the modes
    termios cooked = pty.original();
    cooked.c_lflag |= ICANON | ECHO;
    tcsetattr(pty.slave(), TCSANOW, &cooked);
    // Half a line (a canonical read would wait for its end), typed straight
    // on the master: the pair's reader is not in this process.
    (void)!write(pty.master(), "a", 1);
    g_now += TtyKeyboard::kRefreshInterval;  // within the look interval: the modes are not looked at
    const bool waiting = kb.KeyWaiting();
    g_now += TtyKeyboard::kModeLookInterval;
    const unsigned retaken = mine->retaken;
    const bool waiting_after_look = kb.KeyWaiting();
    termios now{};
    tcgetattr(pty.slave(), &now);
    const bool raw_again = (now.c_lflag & (ICANON | ECHO)) == 0 && mine->retaken == retaken + 1;
    _exit((waiting ? 1 : 0) | (raw_again ? 0 : 2) | (waiting_after_look ? 0 : 4));
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_FALSE(WIFSIGNALED(status)) << "the keyboard blocked";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// After a stop and a continue the shell's modes are on the terminal: the
// first poll after SIGCONT puts the door's back, without waiting for the
// next look, and the screen is to be drawn anew.
TEST_F(TtyKeyboardTest, AContinueAfterAStopPutsTheModesBack) {
  TtyKeyboard kb(term, FakeNow);
  EXPECT_FALSE(WaitingAfter(kb, TtyKeyboard::kModeLookInterval));
  tcsetattr(pty.slave(), TCSANOW, &pty.original());
  const unsigned retaken = term->retaken;
  raise(SIGCONT);
  EXPECT_FALSE(WaitingAfter(kb, TtyKeyboard::kRefreshInterval));
  termios now{};
  tcgetattr(pty.slave(), &now);
  EXPECT_EQ(now.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(term->retaken, retaken + 1);
  EXPECT_NE(pty.Drain().find("\x1b[?1049h"), std::string::npos) << "the door's screen is not taken again";
  // Given back, the terminal keeps the modes it had and blocks as before.
  GiveBackTerminal(*term);
  tcgetattr(pty.slave(), &now);
  EXPECT_EQ(now.c_lflag, pty.original().c_lflag);
  EXPECT_EQ(fcntl(pty.slave(), F_GETFL) & O_NONBLOCK, 0);
  ASSERT_TRUE(TakeTerminal(*term));
}

TEST_F(TtyKeyboardTest, ReadKeyEndsTheProgramWhenTheTerminalHasGone) {
  TtyKeyboard kb(term, FakeNow);
  // Closing the master hangs up the slave. ReadKey has no key to return and would otherwise wait
  // forever, so it leaves by throwing DoorEnding, with exit code 0 because a hang-up is an
  // ordinary end.
  pty.CloseMaster();
  try {
    kb.ReadKey();
    FAIL() << "ReadKey returned without a terminal";
  } catch (const DoorEnding& e) {
    EXPECT_EQ(e.exit_code, 0);
    EXPECT_EQ(e.error_number, 0);
  }
  // A hung-up descriptor is always ready, so offering it would end every later wait at once.
  EXPECT_EQ(kb.WaitFd(), -1);
}

}  // namespace
}  // namespace vorn
