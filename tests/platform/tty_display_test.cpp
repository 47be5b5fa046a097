// The terminal renderer on a real pseudo-terminal. What it writes is fed into
// libvterm, an independent terminal emulator, and the emulator's screen is
// compared with the console's characters and colours.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "console/console.h"
#include "platform/signals.h"
#include "platform/tty_display.h"
#include "platform/tty_keyboard.h"
#include "pty_pair.h"
#include "util/cp437.h"

#ifdef VORN_HAVE_VTERM
#include <vterm.h>
#endif

namespace vorn {
namespace {

using test::PtyPair;

std::uint64_t g_now = 0;
std::uint64_t FakeNow() { return g_now; }

constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void Fill(const std::string& text, int row, int col, std::uint8_t attr) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    ConsoleForTests().screen.Char(row, col + static_cast<int>(i)) = static_cast<std::uint8_t>(text[i]);
    ConsoleForTests().screen.Attr(row, col + static_cast<int>(i)) = attr;
  }
  ConsoleForTests().dirty = true;
}

// A screen that uses all 256 codes and all 256 attributes.
void EveryCodeAndAttribute() {
  for (int r = 0; r < kScreenRows; ++r) {
    for (int c = 0; c < kScreenColumns; ++c) {
      const int i = r * kScreenColumns + c;
      ConsoleForTests().screen.Char(r, c) = static_cast<std::uint8_t>(i & 0xFF);
      ConsoleForTests().screen.Attr(r, c) = static_cast<std::uint8_t>((i * 7) & 0xFF);
    }
  }
  ConsoleForTests().dirty = true;
}

// The renderer's own sequences: cursor placement, SGR, modes, clearing.
const std::regex kOwnSequence("\x1b\\[[0-9;?]*[HmJhl]");

std::string WithoutOwnSequences(const std::string& out) {
  return std::regex_replace(out, kOwnSequence, "");
}

int Count(const std::string& s, const std::string& what) {
  int n = 0;
  for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

#ifdef VORN_HAVE_VTERM
class Vt {
 public:
  Vt(int rows, int cols) : rows_(rows), cols_(cols) {
    vt_ = vterm_new(rows, cols);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    static const VTermScreenCallbacks callbacks = [] {
      VTermScreenCallbacks cb{};
      cb.settermprop = [](VTermProp prop, VTermValue* val, void* user) {
        if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<Vt*>(user)->cursor_visible = val->boolean;
        if (prop == VTERM_PROP_ALTSCREEN) static_cast<Vt*>(user)->altscreen = val->boolean;
        return 1;
      };
      cb.bell = [](void* user) {
        ++static_cast<Vt*>(user)->bells;
        return 1;
      };
      return cb;
    }();
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
  }
  ~Vt() { vterm_free(vt_); }
  void Feed(const std::string& s) { vterm_input_write(vt_, s.data(), s.size()); }

  VTermScreenCell Cell(int r, int c) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{r, c}, &cell);
    return cell;
  }
  char32_t Char(int r, int c) const {
    const VTermScreenCell cell = Cell(r, c);
    return cell.chars[0] == 0 ? U' ' : cell.chars[0];
  }
  bool Blank(int r, int c) const { return Cell(r, c).chars[0] == 0; }
  VTermPos Cursor() const {
    VTermPos p{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
    return p;
  }

  // The emulator's screen shows the console's top left rows x cols.
  void ExpectShowsConsole() const {
    const ScreenBuffer& s = Console().screen;
    int bad = 0;
    for (int r = 0; r < std::min(rows_, kScreenRows); ++r) {
      for (int c = 0; c < std::min(cols_, kScreenColumns); ++c) {
        const VTermScreenCell cell = Cell(r, c);
        const std::uint8_t attr = s.Attr(r, c);
        const char32_t want = Cp437ToUnicode(s.Char(r, c));
        const bool ok = Char(r, c) == want && VTERM_COLOR_IS_INDEXED(&cell.fg) &&
                        cell.fg.indexed.idx == kAnsi[attr & 7] + ((attr & 8) ? 8 : 0) &&
                        VTERM_COLOR_IS_INDEXED(&cell.bg) &&
                        cell.bg.indexed.idx == kAnsi[(attr >> 4) & 7] &&
                        static_cast<bool>(cell.attrs.blink) == ((attr & 0x80) != 0) &&
                        !cell.attrs.bold && !cell.attrs.reverse;
        if (!ok && ++bad <= 5) {
          ADD_FAILURE() << "cell row " << r << " col " << c << ": char " << std::hex
                        << static_cast<std::uint32_t>(Char(r, c)) << " want "
                        << static_cast<std::uint32_t>(want) << ", fg "
                        << int(cell.fg.indexed.idx) << " bg " << int(cell.bg.indexed.idx)
                        << " blink " << cell.attrs.blink << " attr " << int(attr);
        }
      }
    }
    EXPECT_EQ(bad, 0);
  }

  bool cursor_visible = true;
  bool altscreen = false;
  int bells = 0;

 private:
  VTerm* vt_;
  VTermScreen* screen_;
  int rows_, cols_;
};
#endif

class TtyDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetConsole();
    g_now = 1000000;
    TakeWindowResized();
  }
  PtyPair pty;
};

TEST_F(TtyDisplayTest, TakesTheTerminal) {
  TtyDisplay display(pty.Terminal(), FakeNow);
  const std::string out = pty.Drain();
  EXPECT_NE(out.find("\x1b[?1049h"), std::string::npos);  // alternate screen
  termios now{};
  tcgetattr(pty.slave(), &now);
  EXPECT_EQ(now.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(now.c_iflag & (ICRNL | IXON), 0u);
  EXPECT_EQ(now.c_oflag & OPOST, 0u);
}

#ifdef VORN_HAVE_VTERM
TEST_F(TtyDisplayTest, FrameShowsEveryCodeAndAttribute) {
  EveryCodeAndAttribute();
  ConsoleGotoXY(17, 9);
  Vt vt(25, 80);
  TtyDisplay display(pty.Terminal(), FakeNow);
  vt.Feed(pty.Drain());
  EXPECT_TRUE(vt.altscreen);
  vt.ExpectShowsConsole();
  EXPECT_EQ(vt.Cursor().row, 8);
  EXPECT_EQ(vt.Cursor().col, 16);
  EXPECT_TRUE(vt.cursor_visible);
}

TEST_F(TtyDisplayTest, DiffSendsOnlyChangedCells) {
  EveryCodeAndAttribute();
  TtyDisplay display(pty.Terminal(), FakeNow);
  pty.Drain();

  Fill("A", 0, 0, 0x1F);
  Fill("xy", 12, 40, 0x4E);
  Fill("z", 24, 79, 0x07);
  // A cell written with what it already holds is no change.
  Fill(std::string(1, static_cast<char>(Console().screen.Char(5, 5))), 5, 5, Console().screen.Attr(5, 5));
  display.Refresh(true);
  const std::string diff = pty.Drain();

  // Fed into a blank emulator, the diff paints exactly the changed cells.
  Vt blank(25, 80);
  blank.Feed(diff);
  for (int r = 0; r < 25; ++r) {
    for (int c = 0; c < 80; ++c) {
      const bool changed = (r == 0 && c == 0) || (r == 12 && (c == 40 || c == 41)) || (r == 24 && c == 79);
      EXPECT_EQ(!blank.Blank(r, c), changed) << "row " << r << " col " << c;
    }
  }
  EXPECT_EQ(blank.Char(0, 0), U'A');
  EXPECT_EQ(blank.Char(12, 40), U'x');
  EXPECT_EQ(blank.Char(12, 41), U'y');
  EXPECT_EQ(blank.Char(24, 79), U'z');

  // And the full picture is still right.
  Vt full(25, 80);
  ConsoleForTests().dirty = true;
  TtyDisplay again(pty.Terminal(), FakeNow);  // a fresh display repaints all
  full.Feed(pty.Drain());
  full.ExpectShowsConsole();
}

TEST_F(TtyDisplayTest, SmallTerminalShowsWhatFits) {
  PtyPair small(10, 40);
  EveryCodeAndAttribute();
  ConsoleGotoXY(60, 20);  // outside what the terminal shows
  Vt vt(10, 40);
  TtyDisplay display(small.Terminal(), FakeNow);
  const std::string out = small.Drain();
  vt.Feed(out);
  vt.ExpectShowsConsole();
  EXPECT_FALSE(vt.cursor_visible);
  // No cursor placement beyond the terminal.
  const std::regex cup("\x1b\\[([0-9]+);([0-9]+)H");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), cup); it != std::sregex_iterator(); ++it) {
    EXPECT_LE(std::stoi((*it)[1]), 10);
    EXPECT_LE(std::stoi((*it)[2]), 40);
  }
}

TEST_F(TtyDisplayTest, WindowSizeChangeRedraws) {
  EveryCodeAndAttribute();
  TtyDisplay display(pty.Terminal(), FakeNow);
  pty.Drain();
  pty.Resize(12, 50);
  raise(SIGWINCH);
  g_now += TtyDisplay::kFrameInterval;
  display.Refresh(false);  // nothing changed in the console, but the size did
  Vt vt(12, 50);
  vt.Feed(pty.Drain());
  vt.ExpectShowsConsole();
}

TEST_F(TtyDisplayTest, ResumeRedrawsEverything) {
  EveryCodeAndAttribute();
  TtyDisplay display(pty.Terminal(), FakeNow);
  pty.Drain();
  display.Suspend();
  pty.Drain();
  display.Resume();
  Vt vt(25, 80);
  vt.Feed(pty.Drain());
  vt.ExpectShowsConsole();
}

// The door's modes put back after another program had the terminal: what
// the terminal shows is not known, so the next frame draws all of it.
TEST_F(TtyDisplayTest, ModesPutBackRedrawEverything) {
  EveryCodeAndAttribute();
  auto term = pty.Terminal();
  TtyDisplay display(term, FakeNow);
  pty.Drain();
  tcsetattr(pty.slave(), TCSANOW, &pty.original());
  ASSERT_TRUE(KeepTerminalModes(*term, true));
  g_now += TtyDisplay::kFrameInterval;
  display.Refresh(false);  // nothing changed in the console
  Vt vt(25, 80);
  vt.Feed(pty.Drain());
  vt.ExpectShowsConsole();
  EXPECT_FALSE(KeepTerminalModes(*term, true)) << "the modes are the door's already";
}

TEST_F(TtyDisplayTest, BellsRing) {
  TtyDisplay display(pty.Terminal(), FakeNow);
  pty.Drain();
  ConsoleWrite("\a\a", 2);
  display.Refresh(true);
  const std::string out = pty.Drain();
  Vt vt(25, 80);
  vt.Feed(out);
  EXPECT_EQ(vt.bells, 2);
  EXPECT_EQ(Console().pending_bells, 0);
  display.Refresh(true);
  EXPECT_EQ(Count(pty.Drain(), "\a"), 0);
}
#endif

TEST_F(TtyDisplayTest, ControlBytesArriveAsGlyphs) {
  TtyDisplay display(pty.Terminal(), FakeNow);
  pty.Drain();
  // Every byte below 20h, DEL, and the C1 range, written straight into cells.
  std::string raw;
  for (int ch = 0; ch < 0x20; ++ch) raw += static_cast<char>(ch);
  raw += '\x7f';
  for (int ch = 0x80; ch < 0xA0; ++ch) raw += static_cast<char>(ch);
  raw += '\xff';
  Fill(raw, 3, 0, 0x07);
  display.Refresh(true);
  const std::string out = pty.Drain();
  const std::string content = WithoutOwnSequences(out);
  for (unsigned char b : content) {
    EXPECT_FALSE(b < 0x20 || b == 0x7F) << "control byte " << int(b) << " reached the terminal";
  }
  EXPECT_EQ(Count(content, "\x1b"), 0);
  EXPECT_NE(content.find("\xe2\x86\x90"), std::string::npos);  // 1Bh as its arrow
  EXPECT_NE(content.find("\xe2\x99\xaa"), std::string::npos);  // 0Dh as its note
  EXPECT_NE(content.find("\xc3\x87"), std::string::npos);      // 80h as C cedilla
}

TEST_F(TtyDisplayTest, ColourIsSentOnlyWhenItChanges) {
  TtyDisplay display(pty.Terminal(), FakeNow);
  pty.Drain();
  Fill(std::string(80, 'a'), 2, 0, 0x1E);
  Fill(std::string(80, 'b'), 3, 0, 0x1E);
  Fill(std::string(40, 'c'), 4, 0, 0x9C);
  display.Refresh(true);
  const std::string out = pty.Drain();
  const std::regex sgr("\x1b\\[[0-9;]*m");
  std::vector<std::string> sent;
  for (auto it = std::sregex_iterator(out.begin(), out.end(), sgr); it != std::sregex_iterator(); ++it) {
    sent.push_back(it->str());
  }
  // Yellow on blue; bright red on blue, blinking. Bright colours never as bold.
  EXPECT_EQ(sent, (std::vector<std::string>{"\x1b[0;93;44m", "\x1b[0;91;44;5m"}));
}

TEST_F(TtyDisplayTest, NothingIsWrittenWhenNothingChanged) {
  TtyDisplay display(pty.Terminal(), FakeNow);
  pty.Drain();
  for (int i = 0; i < 1000; ++i) display.Refresh(false);
  display.Refresh(true);
  EXPECT_EQ(pty.Drain(), "");
  // A change that leaves every cell and the cursor as shown writes nothing.
  ConsoleGotoXY(1, 1);
  display.Refresh(true);
  EXPECT_EQ(pty.Drain(), "");
}

TEST_F(TtyDisplayTest, FramesAreRateLimited) {
  TtyDisplay display(pty.Terminal(), FakeNow);
  pty.Drain();
  g_now += TtyDisplay::kFrameInterval;
  Fill("1", 0, 0, 7);
  display.Refresh(false);
  EXPECT_NE(pty.Drain(), "");  // the first change after a quiet spell shows at once

  g_now += TtyDisplay::kFrameInterval / 2;
  Fill("2", 0, 1, 7);
  display.Refresh(false);
  EXPECT_EQ(pty.Drain(), "");  // too soon
  EXPECT_TRUE(Console().dirty);

  g_now += TtyDisplay::kFrameInterval / 2;
  display.Refresh(false);
  const std::string later = pty.Drain();
  EXPECT_NE(later.find('2'), std::string::npos);  // kept, and shown in the next frame
  EXPECT_FALSE(Console().dirty);

  Fill("3", 0, 2, 7);
  display.Refresh(true);  // forced: at once
  EXPECT_NE(pty.Drain().find('3'), std::string::npos);

  Fill("4", 0, 3, 7);
  display.DrawNow();  // before a prompt's wait: at once as well
  EXPECT_NE(pty.Drain().find('4'), std::string::npos);
}

// The idle wait ends when a frame the limit held back may go out.
TEST_F(TtyDisplayTest, AHeldBackFrameIsDueWhenTheLimitAllowsIt) {
  TtyDisplay display(pty.Terminal(), FakeNow);
  pty.Drain();
  EXPECT_EQ(display.NextFrameInUs(), kNoWake) << "nothing to show";
  g_now += TtyDisplay::kFrameInterval;
  Fill("1", 0, 0, 7);
  display.Refresh(false);
  EXPECT_EQ(display.NextFrameInUs(), kNoWake) << "shown at once";
  g_now += 5000;
  Fill("2", 0, 1, 7);
  display.Refresh(false);
  EXPECT_EQ(display.NextFrameInUs(), TtyDisplay::kFrameInterval - 5000);
  g_now += TtyDisplay::kFrameInterval - 5000;
  EXPECT_EQ(display.NextFrameInUs(), 0u);
  display.Refresh(false);
  EXPECT_NE(pty.Drain().find('2'), std::string::npos);
  EXPECT_EQ(display.NextFrameInUs(), kNoWake);
}

TEST_F(TtyDisplayTest, SuspendPutsTheTerminalBack) {
  {
    TtyDisplay display(pty.Terminal(), FakeNow);
    Fill("hello", 0, 0, 0x1F);
    display.Refresh(true);
    pty.Drain();
    display.Suspend();
    termios now{};
    tcgetattr(pty.slave(), &now);
    EXPECT_TRUE(test::SameModes(now, pty.original()));
    const std::string out = pty.Drain();
    EXPECT_NE(out.find("\x1b[0m"), std::string::npos);
    EXPECT_NE(out.find("\x1b[?25h"), std::string::npos);
    EXPECT_NE(out.find("\x1b[?7h"), std::string::npos);
    EXPECT_NE(out.find("\x1b[?1049l"), std::string::npos);
    // The main screen comes last: nothing drawn after it.
    EXPECT_EQ(out.rfind("\x1b[?1049l") + 8, out.size());

    // While suspended nothing is drawn over what the child program shows.
    Fill("world", 0, 0, 0x1F);
    display.Refresh(true);
    EXPECT_EQ(pty.Drain(), "");

    display.Resume();
    tcgetattr(pty.slave(), &now);
    EXPECT_EQ(now.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_NE(pty.Drain().find("world"), std::string::npos);
  }
  // Destroying the display gives the terminal back too.
  termios after{};
  tcgetattr(pty.slave(), &after);
  EXPECT_TRUE(test::SameModes(after, pty.original()));
  EXPECT_NE(pty.Drain().find("\x1b[?1049l"), std::string::npos);
}

TEST_F(TtyDisplayTest, ResumeKeepsTheModesFromBeforeTheDoor) {
  // A child program may leave the terminal in any mode; giving it back after
  // the next suspension restores the modes from before the door.
  TtyDisplay display(pty.Terminal(), FakeNow);
  display.Suspend();
  termios odd = pty.original();
  odd.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  tcsetattr(pty.slave(), TCSANOW, &odd);
  display.Resume();
  display.Suspend();
  termios now{};
  tcgetattr(pty.slave(), &now);
  EXPECT_TRUE(test::SameModes(now, pty.original()));
}

TEST_F(TtyDisplayTest, AHungUpTerminalStopsTheConsole) {
  auto term = pty.Terminal();
  TtyDisplay display(term, FakeNow);
  TtyKeyboard keyboard(term, FakeNow);
  EXPECT_EQ(keyboard.WaitFd(), pty.slave());
  pty.CloseMaster();
  Fill(std::string(80, 'x'), 0, 0, 7);
  display.Refresh(true);  // the write fails: the terminal has hung up
  EXPECT_TRUE(term->gone);
  // The keyboard no longer offers a descriptor that would wake every wait.
  EXPECT_EQ(keyboard.WaitFd(), -1);
  EXPECT_FALSE(keyboard.KeyWaiting());
  display.Refresh(true);
  display.Suspend();
  EXPECT_FALSE(term->taken);
}

}  // namespace
}  // namespace vorn
