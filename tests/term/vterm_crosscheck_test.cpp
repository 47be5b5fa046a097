// The caller's screen against the sysop's: for an ANSI caller every byte the
// caller receives goes into libvterm, an independent terminal emulator, and
// its 80 x 25 screen (characters, colours, cursor) must equal the door's
// local screen, over a few thousand generated screens of random encoder
// operations and display-file-like text with inline codes and ANSI
// sequences.
//
// libvterm plays the caller's terminal through the adapter of
// support/caller_screen.h, which gives it what callers' terminals do where it
// differs from them. The generator leaves out what the local screen shows
// differently on purpose:
// - ESC [ J and ESC [ 1 J clear nothing on the local screen (as in ANSI.SYS);
//   they are not generated.
// - The PC shows SGR 4 (underline) as blue, 7 as black on grey without a
//   reverse flag, 8 as black on black, 25 and 27 as their colour changes;
//   libvterm keeps underline, reverse and conceal as flags. Only SGR 0, 1, 5,
//   22, 30-37 and 40-47 are generated.
// - NUL and HT are glyphs on the PC console, and a BBS terminal acts on them
//   (NUL shows nothing, HT tabs); of the control bytes, text uses the ones
//   both show as pictures, and CR, LF, BS and BEL. Ctrl-L and the AVATAR
//   commands are AVATAR, not ANSI, and are not generated.
// - A number above 255 in a sequence ends it early on the local screen; the
//   generator stays within 255 and within 16 parameters.
#include <gtest/gtest.h>

#ifdef VORN_HAVE_VTERM

#include <vterm.h>

#include <cstdio>
#include <random>
#include <sstream>

#include "app/reset.h"
#include "door/startup.h"
#include "support/caller_screen.h"
#include "term/pipeline_fixture.h"

namespace vorn::test {
namespace {

// The caller's terminal: a CP437 BBS terminal or a UTF-8 one (the door
// translates).
bool utf8_caller = false;

std::string CursorDifference(const CallerScreen& caller) {
  const VTermPos p = caller.Cursor();
  if (p.col == ConsoleWhereX() - 1 && p.row == ConsoleWhereY() - 1) return {};
  std::ostringstream m;
  m << "cursor: door " << ConsoleWhereX() << "," << ConsoleWhereY() << ", caller " << p.col + 1
    << "," << p.row + 1;
  return m.str();
}

// The first difference between the two screens (cells, then the cursor), or
// empty.
std::string Difference(const CallerScreen& caller) {
  const std::string cells = FirstDifference(LocalScreen(), caller.Screen());
  return cells.empty() ? CursorDifference(caller) : "door against caller, " + cells;
}

std::string BothScreens(const CallerScreen& caller) {
  return "door screen | caller screen\n" + SideBySide(LocalScreen(), caller.Screen());
}

class Generator {
 public:
  explicit Generator(unsigned seed) : rng_(seed) {}
  int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool OneIn(int n) { return Pick(1, n) == 1; }

  std::string Number(int lo, int hi) { return std::to_string(Pick(lo, hi)); }

  // A cursor argument of the X, Y and G codes: absolute or relative.
  std::string CursorArgument() {
    switch (Pick(0, 4)) {
      case 0: return "+" + Number(0, 30);
      case 1: return "-" + Number(0, 90);
      case 2: return Number(0, 300);
      default: return Number(1, 25);
    }
  }

  std::string Code() {
    switch (Pick(0, 15)) {
      case 0: return "`f" + Number(0, 31) + ":";
      case 1: return "`b" + Number(0, 15) + ":";
      case 2: return "`h:";
      case 3: return "`l:";
      case 4: return "`a" + Number(0, 255) + ":";
      case 5: return "`x" + CursorArgument() + ":";
      case 6: return "`y" + CursorArgument() + ":";
      case 7: return "`g" + CursorArgument() + "," + CursorArgument() + ":";
      case 8: return "`g" + CursorArgument() + ":";
      case 9: return "`d" + std::to_string(OneIn(2) ? Pick(0x21, 0x7E) : Pick(0xB0, 0xDF)) + "," +
                     Number(0, 100) + ":";
      case 10: return "`e:";
      case 11: return "``";
      case 12: return OneIn(2) ? "`q" : "`f8x";
      case 13: return "`c:";
      case 14: return OneIn(20) ? "`s:" : "`F" + Number(0, 15) + ":";
      default: return "`B" + Number(0, 7) + ":";
    }
  }

  std::string Sgr() {
    static const int kAllowed[] = {0, 1, 5, 22, 30, 31, 32, 33, 34, 35, 36, 37,
                                   40, 41, 42, 43, 44, 45, 46, 47};
    std::string s = "\x1b[";
    const int n = Pick(0, 4);
    for (int i = 0; i < n; ++i) {
      if (i > 0) s += ";";
      s += std::to_string(kAllowed[Pick(0, 19)]);
    }
    return s + "m";
  }

  std::string Sequence() {
    auto maybe = [this](int lo, int hi) { return OneIn(4) ? std::string() : Number(lo, hi); };
    switch (Pick(0, 9)) {
      case 0: case 1: case 2: return Sgr();
      case 3: return "\x1b[" + maybe(0, 30) + ";" + maybe(0, 90) + (OneIn(2) ? "H" : "f");
      case 4: return "\x1b[" + maybe(0, 255) + std::string(1, "ABCD"[Pick(0, 3)]);
      case 5: return "\x1b[" + maybe(0, 9) + std::string(1, "ABCD"[Pick(0, 3)]);
      case 6: return OneIn(3) ? "\x1b[2J" : "\x1b[K";
      case 7: return OneIn(2) ? "\x1b[s" : "\x1b[u";
      case 8: return "\x1b[" + maybe(0, 4) + (OneIn(2) ? "L" : "M");
      default: return "\x1b[" + Number(1, 25) + ";" + Number(1, 80) + "H";
    }
  }

  std::string Text() {
    std::string s;
    const int n = Pick(1, 40);
    for (int i = 0; i < n; ++i) {
      int c = OneIn(4) ? Pick(0x80, 0xFF) : Pick(0x20, 0x7E);
      if (c == '`') c = '\'';
      // The pictures of the control bytes that reach the screen as text
      // (the arrows of the selection list, a glyph in ANSI art).
      if (OneIn(8)) c = kPictures[Pick(0, sizeof kPictures - 1)];
      s.push_back(static_cast<char>(c));
    }
    return s;
  }

  // The control bytes that neither the AVATAR layer, the code interpreter,
  // the console nor a BBS terminal acts on.
  static constexpr char kPictures[] = {0x02, 0x03, 0x04, 0x05, 0x0E, 0x0F, 0x10, 0x11, 0x12,
                                       0x13, 0x14, 0x15, 0x1C, 0x1D, 0x1E, 0x1F, 0x7F};

  // Display-file-like output for one write call.
  std::string Output() {
    std::string s;
    const int parts = Pick(1, 12);
    for (int i = 0; i < parts; ++i) {
      switch (Pick(0, 9)) {
        case 0: case 1: case 2: s += Text(); break;
        case 3: case 4: s += Code(); break;
        case 5: case 6: s += Sequence(); break;
        case 7: s += OneIn(3) ? "\r\n" : (OneIn(2) ? "\n" : "\r"); break;
        case 8: s += OneIn(2) ? "\b" : (OneIn(2) ? "\x07" : "\x1a"); break;
        default: s += std::string(static_cast<std::size_t>(Pick(60, 200)), 'W'); break;
      }
    }
    return s;
  }

 private:
  std::mt19937 rng_;
};

class VtermCrossCheck : public PipelineTest {
 protected:
  void StartScreen() { StartAnsiCall(fake, utf8_caller); }

  // One random operation; returns what it was, for the report.
  std::string Operate(Generator& g) {
    switch (g.Pick(0, 19)) {
      case 0: { const int n = g.Pick(0, 31); SetForeground(n); return "SetForeground " + std::to_string(n); }
      case 1: { const int n = g.Pick(0, 15); SetBackground(n); return "SetBackground " + std::to_string(n); }
      case 2: HighIntensityOn(); return "HighIntensityOn";
      case 3: HighIntensityOff(); return "HighIntensityOff";
      case 4: {
        const int a = g.Pick(0, 255);
        SetCurrentAttribute(a);
        SendColour();
        return "SendColour " + std::to_string(a);
      }
      case 5: case 6: {
        const int c = g.Pick(0, 90), r = g.Pick(0, 30);
        MoveCursor(c, r);
        return "MoveCursor " + std::to_string(c) + "," + std::to_string(r);
      }
      case 7: ClearToEndOfLine(); return "ClearToEndOfLine";
      case 8: {
        const int ch = g.Pick(0x21, 0xFE), n = g.Pick(0, 120);
        DrawRun(ch == 0x60 || ch == 0x7F ? '#' : ch, n);
        return "DrawRun " + std::to_string(ch) + "," + std::to_string(n);
      }
      case 9:
        if (g.OneIn(10)) {
          ClearScreen();
          return "ClearScreen";
        }
        [[fallthrough]];
      default: {
        const std::string out = g.Output();
        // Cut into one to three write calls at random places.
        std::size_t at = 0;
        const int writes = g.Pick(1, 3);
        for (int i = 1; i < writes && at < out.size(); ++i) {
          const std::size_t next = at + g.Pick(0, static_cast<int>(out.size() - at));
          OutWrite(std::string_view(out).substr(at, next - at));
          at = next;
        }
        OutWrite(std::string_view(out).substr(at));
        std::string shown;
        for (unsigned char c : out) {
          if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            shown += hex;
          } else {
            shown.push_back(static_cast<char>(c));
          }
        }
        return "OutWrite \"" + shown + "\"";
      }
    }
  }

  void TearDown() override { utf8_caller = false; }
  void CheckScreens();
};

TEST_F(VtermCrossCheck, TheCallerSeesWhatTheSysopSees) { CheckScreens(); }

TEST_F(VtermCrossCheck, TheCallerOnAUtf8TerminalSeesWhatTheSysopSees) {
  utf8_caller = true;
  CheckScreens();
}

void VtermCrossCheck::CheckScreens() {
  constexpr int kScreens = 3000;
  constexpr int kOperations = 30;
  int failures = 0;
  for (int screen = 0; screen < kScreens && failures < 3; ++screen) {
    StartScreen();
    CallerScreen caller(utf8_caller);
    Generator g(1000 + screen);
    std::vector<std::string> done;
    for (int op = 0; op < kOperations; ++op) {
      done.push_back(Operate(g));
      caller.Receive(fake.line.from_door);
      fake.line.from_door.clear();
      // The cursor after every operation, the whole screen after every
      // third and at the end (a cell compare costs more than an operation).
      const bool whole = op % 3 == 2 || op == kOperations - 1;
      const std::string diff = whole ? Difference(caller) : CursorDifference(caller);
      if (!diff.empty()) {
        std::string log;
        for (const std::string& d : done) log += "  " + d + "\n";
        ADD_FAILURE() << "screen " << screen << " (seed " << 1000 + screen << "), after operation "
                      << op << ": " << diff << "\n" << log << BothScreens(caller);
        ++failures;
        break;
      }
    }
  }
}

}  // namespace
}  // namespace vorn::test

#endif  // VORN_HAVE_VTERM
