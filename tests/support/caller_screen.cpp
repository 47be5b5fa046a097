#include "support/caller_screen.h"

#include <cstdio>
#include <utility>

#include "console/attribute.h"
#include "console/console.h"
#include "util/cp437.h"

namespace vorn::test {

namespace {

// The control bytes a CP437 BBS terminal acts on; it shows every other one
// as its PC picture.
bool Cp437Control(std::uint8_t b) {
  switch (b) {
    case 0x00: case 0x07: case 0x08: case 0x09: case 0x0A: case 0x0C: case 0x0D: case 0x1B:
      return true;
    default:
      return false;
  }
}

// The sequences with which the local screen places the cursor or clears
// (and so ends a wrap pending after column 80): go to, the moves, the
// clears, line insert and delete, and the restore of a kept position.
bool PlacesCursor(std::uint8_t final_byte, const std::string& params) {
  switch (final_byte) {
    case 'H': case 'f': case 'A': case 'B': case 'C': case 'D': case 'K': case 'L': case 'M':
    case 'u':
      return true;
    case 'J':
      return params == "2";
    default:
      return false;
  }
}

// PC colour from an ANSI one: the colour map is its own inverse.
int PcColour(const VTermColor& c, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) {
    return foreground ? 7 : 0;
  }
  if (!VTERM_COLOR_IS_INDEXED(&c)) return -1;
  return kColourMap[c.indexed.idx & 7] | (c.indexed.idx >= 8 ? 8 : 0);
}

}  // namespace

CallerScreen::CallerScreen(bool utf8) : utf8_(utf8) {
  vt_ = vterm_new(25, 80);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_reset(screen_, 1);
  state_ = vterm_obtain_state(vt_);
  vterm_output_set_callback(
      vt_, [](const char* s, std::size_t n, void* self) {
        static_cast<CallerScreen*>(self)->answer_.append(s, n);
      },
      this);
}

CallerScreen::~CallerScreen() { vterm_free(vt_); }

void CallerScreen::Receive(std::string_view bytes) {
  for (char c : bytes) Byte(static_cast<std::uint8_t>(c));
}

std::string CallerScreen::TakeAnswer() { return std::exchange(answer_, {}); }

VTermPos CallerScreen::Cursor() const {
  VTermPos p;
  vterm_state_get_cursorpos(state_, &p);
  return p;
}

TerminalScreen CallerScreen::Screen() const {
  TerminalScreen s{};
  for (int r = 0; r < 25; ++r) {
    for (int c = 0; c < 80; ++c) {
      VTermScreenCell cell;
      vterm_screen_get_cell(screen_, VTermPos{r, c}, &cell);
      const int fg = PcColour(cell.fg, true);
      int f = fg & 7;
      int b = PcColour(cell.bg, false) & 7;
      bool bright = cell.attrs.bold || (fg & 8) != 0;
      if (cell.attrs.reverse) {
        std::swap(f, b);
        bright = false;
      }
      const char32_t ch = cell.chars[0] == 0 ? U' ' : cell.chars[0];
      s[r][c] = TerminalCell{ch, static_cast<std::uint8_t>(f | (bright ? 8 : 0) | b << 4 |
                                                           (cell.attrs.blink ? 0x80 : 0))};
    }
  }
  return s;
}

void CallerScreen::Raw(std::string_view s) { vterm_input_write(vt_, s.data(), s.size()); }

void CallerScreen::DropPendingWrap() {
  if (Cursor().col == 79) Raw("\x1b[D\x1b[C");
}

void CallerScreen::Byte(std::uint8_t b) {
  const char raw = static_cast<char>(b);
  switch (mode_) {
    case Mode::kText:
      if (b == 0x1B) {
        mode_ = Mode::kEscape;
      } else if (b == 0x0A || b == 0x0D || b == 0x08) {
        DropPendingWrap();
        Raw({&raw, 1});
      } else if (utf8_ || (b >= 0x20 && b < 0x7F) || Cp437Control(b)) {
        // A UTF-8 terminal gets the door's translation as it is.
        Raw({&raw, 1});
      } else {
        std::string glyph;
        AppendUtf8(glyph, Cp437ToUnicode(b));
        Raw(glyph);
      }
      return;
    case Mode::kEscape:
      if (b == '[') {
        mode_ = Mode::kSequence;
        params_.clear();
      } else {
        mode_ = Mode::kText;
        const char seq[2] = {0x1B, raw};
        Raw({seq, 2});
      }
      return;
    case Mode::kSequence:
      if (b < 0x40 || b > 0x7E) {
        params_.push_back(raw);
        return;
      }
      mode_ = Mode::kText;
      // Sequences are held until their final byte: libvterm reads
      // ESC [ s as setting margins.
      if (PlacesCursor(b, params_)) DropPendingWrap();
      if (b == 's') {
        saved_ = Cursor();
      } else if (b == 'u') {
        char go[32];
        std::snprintf(go, sizeof go, "\x1b[%d;%dH", saved_.row + 1, saved_.col + 1);
        Raw(go);
      } else {
        Raw("\x1b[" + params_ + raw);
        if (b == 'J' && params_ == "2") Raw("\x1b[H");
      }
      return;
  }
}

TerminalScreen LocalScreen() {
  TerminalScreen s{};
  const ScreenBuffer& b = Console().screen;
  for (int r = 0; r < 25; ++r) {
    for (int c = 0; c < 80; ++c) s[r][c] = TerminalCell{Cp437ToUnicode(b.Char(r, c)), b.Attr(r, c)};
  }
  return s;
}

}  // namespace vorn::test
