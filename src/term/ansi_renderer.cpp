// The local renderer: the last stage of the output pipeline. It writes what
// the pipeline passes on to the local console and acts on the ANSI escape
// sequences in it, which the caller's terminal receives unchanged; the
// pipeline keeps its record, feeds its frame and calls the action each byte
// comes to.
#include "term/ansi_renderer.h"

#include <algorithm>

#include "console/attribute.h"
#include "console/console.h"
#include "term/avatar_layer.h"
#include "term/encoder.h"
#include "term/screen_cells.h"
#include "util/control_bytes.h"
#include "util/numbers.h"

namespace vorn {

namespace {

constexpr int kBeyondLast = kAnsiParameterCount + 1;

// Parameter i (from 1), or `missing` when the sequence did not reach it.
// Digits for parameters beyond the 100th are not kept, so those read as
// missing too.
int Param(const AnsiRendererState& state, int i, int missing) {
  if (i > state.index || i > kAnsiParameterCount) return missing;
  return state.params[i - 1];
}

// A count: a missing parameter and a 0 both mean 1, as on the caller's
// terminal.
int Count(const AnsiRendererState& state) { return std::max(Param(state, 1, 1), 1); }

// Cursor moves stop at the window's edges, as they do on the caller's
// terminal (a display file's ESC [ 255 D means "to column 1").
void MoveTo(int x, int y) {
  ConsoleGotoXY(std::clamp(x, 1, WindowWidth()), std::clamp(y, 1, WindowHeight()));
}

void SelectGraphicRendition(AnsiRendererState& state) {
  if (state.index == 0) state.index = 1;
  std::uint8_t a = CurrentAttribute();
  const int last = std::min(state.index, kAnsiParameterCount);
  for (int i = 1; i <= last; ++i) a = ApplySgr(a, state.params[i - 1]);
  SetCurrentAttribute(a);
  // The caller's terminal takes the same change.
  SetCallerAttribute(a);
}

}  // namespace

void ShowChar(std::uint8_t ch) {
  // In insert mode a character opens its cell first: the cells from the
  // cursor on move one to the right, column 80's content is lost.
  if (InsertMode() && !(ch >= 0x07 && ch <= 0x0A) && ch != 0x0D) ConsoleInsertChar();
  ConsoleWriteChar(ch);
}

void AnsiParameter(AnsiRendererState& state, std::uint8_t ch) {
  if (ch >= '0' && ch <= '9') {
    if (state.index == 0) state.index = 1;
    if (state.index > kAnsiParameterCount) return;
    std::uint8_t& p = state.params[state.index - 1];
    std::uint32_t value = p;
    if (AppendDigit(value, ch, 10, 255)) {
      p = static_cast<std::uint8_t>(value);
      if (state.index > state.params_used) state.params_used = state.index;
      return;
    }
    Abort(state.escape);  // above 255: the sequence ends here without effect
    return;
  }
  if (ch == '[') {
    std::fill_n(state.params.begin(), state.params_used, 0);
    state.params_used = 0;
    state.index = 0;
    return;
  }
  if (state.index == 0) state.index = 1;  // ";"
  if (state.index < kBeyondLast) ++state.index;
}

void PerformAnsi(AnsiRendererState& state, std::uint8_t ch) {
  switch (ch) {
    case 'H': case 'f':
      MoveTo(std::max(Param(state, 2, 1), 1), std::max(Param(state, 1, 1), 1));
      break;
    case 'A': MoveTo(ConsoleWhereX(), ConsoleWhereY() - Count(state)); break;
    case 'B': MoveTo(ConsoleWhereX(), ConsoleWhereY() + Count(state)); break;
    case 'C': MoveTo(ConsoleWhereX() + Count(state), ConsoleWhereY()); break;
    case 'D': MoveTo(ConsoleWhereX() - Count(state), ConsoleWhereY()); break;
    case 'J':
      if (Param(state, 1, 0) == 2) ConsoleClrScr();
      break;
    case 'K': ConsoleClrEol(); break;
    case 'L': case 'M': {
      const int n = std::min(Count(state), WindowHeight());
      for (int i = 0; i < n; ++i) ch == 'L' ? ConsoleInsLine() : ConsoleDelLine();
      break;
    }
    case 's':
      state.saved_column = static_cast<std::uint8_t>(ConsoleWhereX());
      state.saved_row = static_cast<std::uint8_t>(ConsoleWhereY());
      break;
    case 'u': ConsoleGotoXY(state.saved_column, state.saved_row); break;
    case 'm': SelectGraphicRendition(state); break;
    default: break;  // n, R, P, h, l, @ and the rest mean nothing here
  }
}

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


}  // namespace vorn
