// The AVATAR layer: what the AVATAR commands of the output do on the local
// screen, and their forwarding whole to the caller, so that their parameter
// bytes never reach the code interpreter. The pipeline keeps the layer's
// record, feeds its frame and calls PerformAvatar on a command it completes.
#include "term/avatar_layer.h"

#include <algorithm>
#include <string_view>

#include "console/console.h"
#include "link/fossil.h"
#include "term/ansi_renderer.h"
#include "term/encoder.h"
#include "term/screen_cells.h"
#include "term/text_device.h"
#include "wire/avatar_frame.h"

namespace vorn {

namespace {

// Moves the cursor by one cell inside the window; at the window's edge the
// move does nothing (the console ignores a position outside the window).
void Step(int dx, int dy) { ConsoleGotoXY(ConsoleWhereX() + dx, ConsoleWhereY() + dy); }

void ScrollArea(bool up, int n, int top, int left, int bottom, int right) {
  const int last_row = LastUsableRow();
  auto fix = [](int v, int max) { return std::clamp(v, 1, max); };
  top = fix(top, last_row);
  bottom = fix(bottom, last_row);
  left = fix(left, 80);
  right = fix(right, 80);
  // An area whose corners are the wrong way round holds no cell: nothing
  // scrolls. A count of 0 clears the area.
  if (left > right || top > bottom) return;
  if (n == 0) {
    ConsoleFillRect(left, top, right, bottom, ' ', ConsoleTextAttr());
    return;
  }
  ConsoleScrollRect(left, top, right, bottom, n, up);
}

void FillArea(std::uint8_t attr, std::uint8_t ch, int rows, int cols) {
  SetCurrentAttribute(attr);
  SetCallerAttribute(attr);
  const int col0 = CursorScreenColumn();
  const int row0 = CursorScreenRow();
  const int last_col = std::min(80, col0 + cols - 1);
  const int last_row = std::min(LastUsableRow(), row0 + rows - 1);
  ConsoleFillRect(col0, row0, last_col, last_row, ch, attr);
}

// The cells after the cursor move one left; the last column becomes a blank
// in the caller's colour.
void DeleteCharacter() { ConsoleDeleteChar(CallerAttribute()); }

void RepeatPattern(AvatarLayerState& state) {
  // The command is not forwarded: its expansion runs through the whole
  // pipeline instead, so the pattern is taken out of the frame before it is
  // written (the writes reach this layer again and gather into the frame).
  const auto& b = state.frame.bytes;
  const std::size_t len = b[2];
  const int count = b[3 + len];
  std::uint8_t pattern[255];
  std::copy_n(b.begin() + 3, len, pattern);
  // A pattern that holds another repeat pattern would multiply its output with
  // every level (a few hundred bytes could ask for more output than any call
  // lasts). Neither terminal ever sees a pattern command, only its expansion,
  // so one met inside an expansion is dropped on both sides.
  if (state.expanding_pattern || len == 0) return;
  state.expanding_pattern = true;
  const std::string_view text(reinterpret_cast<const char*>(pattern), len);
  for (int i = 0; i < count; ++i) OutWrite(text);
  state.expanding_pattern = false;
}

}  // namespace

void PerformAvatar(AvatarLayerState& state) {
  const auto& b = state.frame.bytes;
  if (b[0] == kAvatarClear) {
    static constexpr std::uint8_t kCyan[] = {kAvatarCommand, 0x01, 0x03};
    SendBytes(kCyan, sizeof kCyan);
    SetCurrentAttribute(3);
    SetCallerAttribute(3);
    ConsoleClrScr();
    state.insert_mode = false;
  } else if (b[0] == kAvatarRepeat) {
    for (int i = 0; i < b[2]; ++i) ConsoleWriteChar(b[1]);
  } else {
    switch (b[1]) {
      case 0x01:
        SetCurrentAttribute(b[2] & 0x7F);
        SetCallerAttribute(b[2] & 0x7F);
        break;
      case 0x02:
        SetCurrentAttribute(CurrentAttribute() | 0x80);
        SetCallerAttribute(CurrentAttribute());
        break;
      case 0x03: Step(0, -1); break;
      case 0x04: Step(0, 1); break;
      case 0x05: Step(-1, 0); break;
      case 0x06: Step(1, 0); break;
      case 0x07: ConsoleClrEol(); break;
      case 0x08: ConsoleGotoXY(b[3], b[2]); break;
      case 0x09: break;
      case 0x0A: ScrollArea(true, b[2], b[3], b[4], b[5], b[6]); break;
      case 0x0B: ScrollArea(false, b[2], b[3], b[4], b[5], b[6]); break;
      case 0x0C: FillArea(b[2] & 0x7F, ' ', b[3], b[4]); break;
      case 0x0D: FillArea(b[2], b[3], b[4], b[5]); break;
      case 0x0E: DeleteCharacter(); break;
      case kAvatarRepeatPattern: RepeatPattern(state); return;
    }
    // Insert mode ends with every command but itself and the repeats.
    state.insert_mode = b[1] == 0x09;
  }
  SendBytes(b.data(), state.frame.need);
}

}  // namespace vorn
