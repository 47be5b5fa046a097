// The local renderer: the last stage of the output pipeline. It writes what
// the pipeline passes on to the local console and acts on the ANSI escape
// sequences in it, which the caller's terminal receives unchanged.
#include "term/ansi_renderer.h"

#include <algorithm>
#include <cstring>

#include "console/attribute.h"
#include "console/console.h"
#include "term/avatar_layer.h"
#include "term/encoder.h"
#include "term/screen_cells.h"

namespace vorn {

namespace {

AnsiRendererState state;

constexpr std::uint8_t kEsc = 0x1B;
constexpr int kBeyondLast = kAnsiParameterCount + 1;

// Parameter i (from 1), or `missing` when the sequence did not reach it.
// Digits for parameters beyond the 100th are not kept, so those read as
// missing too.
int Param(int i, int missing) {
  if (i > state.index || i > kAnsiParameterCount) return missing;
  return state.params[i - 1];
}

// A count: a missing parameter and a 0 both mean 1, as on the caller's
// terminal.
int Count() { return std::max(Param(1, 1), 1); }

// Cursor moves stop at the window's edges, as they do on the caller's
// terminal (a display file's ESC [ 255 D means "to column 1").
void MoveTo(int x, int y) {
  ConsoleGotoXY(std::clamp(x, 1, WindowWidth()), std::clamp(y, 1, WindowHeight()));
}

void SelectGraphicRendition() {
  if (state.index == 0) state.index = 1;
  std::uint8_t a = CurrentAttribute();
  const int last = std::min(state.index, kAnsiParameterCount);
  for (int i = 1; i <= last; ++i) a = ApplySgr(a, state.params[i - 1]);
  SetCurrentAttribute(a);
  // The caller's terminal takes the same change.
  SetCallerAttribute(a);
}

// The bytes that make a sequence one for the terminal's own modes: the
// private markers and the intermediate bytes. Every terminal takes them into
// the sequence, up to its final byte (40h-7Eh); shown as text they would put
// on the sysop's screen what the caller never sees.
bool ModeSequenceByte(std::uint8_t ch) {
  return (ch >= 0x20 && ch <= 0x2F) || (ch >= 0x3C && ch <= 0x3F);
}

// A byte after ESC. Returns whether the sequence goes on.
bool SequenceByte(std::uint8_t ch) {
  if (ModeSequenceByte(ch)) {
    state.mode_sequence = true;
    return true;
  }
  // Its parameters go by; any other byte ends it, with no effect.
  if (state.mode_sequence) return ch >= '0' && ch <= ';';
  if (ch >= '0' && ch <= '9') {
    if (state.index == 0) state.index = 1;
    if (state.index > kAnsiParameterCount) return true;
    std::uint8_t& p = state.params[state.index - 1];
    const int digit = ch - '0';
    if (p < 25 || (p == 25 && digit < 6)) {
      p = static_cast<std::uint8_t>(p * 10 + digit);
      if (state.index > state.params_used) state.params_used = state.index;
      return true;
    }
    return false;  // above 255: the sequence ends here without effect
  }
  switch (ch) {
    case '[':
      std::fill_n(state.params.begin(), state.params_used, 0);
      state.params_used = 0;
      state.index = 0;
      state.mode_sequence = false;
      return true;
    case ';':
      if (state.index == 0) state.index = 1;
      if (state.index < kBeyondLast) ++state.index;
      return true;
    case 'H': case 'f':
      MoveTo(std::max(Param(2, 1), 1), std::max(Param(1, 1), 1));
      break;
    case 'A': MoveTo(ConsoleWhereX(), ConsoleWhereY() - Count()); break;
    case 'B': MoveTo(ConsoleWhereX(), ConsoleWhereY() + Count()); break;
    case 'C': MoveTo(ConsoleWhereX() + Count(), ConsoleWhereY()); break;
    case 'D': MoveTo(ConsoleWhereX() - Count(), ConsoleWhereY()); break;
    case 'J':
      if (Param(1, 0) == 2) ConsoleClrScr();
      break;
    case 'K': ConsoleClrEol(); break;
    case 'L': case 'M': {
      const int n = std::min(Count(), WindowHeight());
      for (int i = 0; i < n; ++i) ch == 'L' ? ConsoleInsLine() : ConsoleDelLine();
      break;
    }
    case 's':
      state.saved_column = static_cast<std::uint8_t>(ConsoleWhereX());
      state.saved_row = static_cast<std::uint8_t>(ConsoleWhereY());
      break;
    case 'u': ConsoleGotoXY(state.saved_column, state.saved_row); break;
    case 'm': SelectGraphicRendition(); break;
    default: break;  // n, R, P, h, l, @ and the rest mean nothing here
  }
  return false;
}

}  // namespace

std::uint8_t ApplySgr(std::uint8_t a, int p) {
  switch (p) {
    case 0: case 27: return 0x07;
    case 1: return a | 0x08;
    case 2: case 22: return a & 0xF7;
    case 4: return (a & 0x70) | 0x01;  // underline shows as blue
    case 5: return a | 0x80;
    case 7: return 0x70;
    case 8: return 0x00;
    case 24: return (a & 0x70) | 0x07;
    case 25: return (a & 0x70) | (CallerAttribute() & 0x0F);
    default: break;
  }
  if (p >= 30 && p <= 37) return (a & 0xF8) | kColourMap[p - 30];
  if (p >= 40 && p <= 47) return (a & 0x8F) | (kColourMap[p - 40] << 4);
  return a;
}

const AnsiRendererState& AnsiState() { return state; }
AnsiRendererState& AnsiStateForTests() { return state; }
void ResetAnsiRenderer() { state = AnsiRendererState{}; }

bool RendererWritesPlainText() { return !state.escape && !InsertMode(); }

void RenderChar(std::uint8_t ch) {
  if (ch == kEsc) {
    // A new sequence starts even inside one; the parameters keep their
    // values until a "[" clears them.
    state.escape = true;
    state.mode_sequence = false;
    return;
  }
  if (state.escape) {
    state.escape = SequenceByte(ch);
    return;
  }
  // In insert mode a character opens its cell first: the cells from the
  // cursor on move one to the right, column 80's content is lost.
  if (InsertMode() && !(ch >= 0x07 && ch <= 0x0A) && ch != 0x0D) ConsoleInsertChar();
  ConsoleWriteChar(ch);
}

void RenderText(const std::uint8_t* text, std::size_t n) {
  // Display files are mostly text between short sequences: the text up to
  // the next ESC is written in one piece unless a sequence is open or insert
  // mode moves the cells first.
  std::size_t i = 0;
  while (i < n) {
    if (RendererWritesPlainText()) {
      const void* esc = std::memchr(text + i, kEsc, n - i);
      const std::size_t end = esc ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(esc) - text) : n;
      if (end > i) {
        ConsoleWrite(reinterpret_cast<const char*>(text + i), end - i);
        i = end;
        continue;
      }
    }
    RenderChar(text[i++]);
  }
}

}  // namespace vorn
