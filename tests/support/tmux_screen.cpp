/*
 * Turns captured terminal text into a grid of characters and PC attributes, then compares or
 * prints such grids. ParseCapture walks the bytes once: escape sequences update a running Sgr
 * state, and each decoded character is stored with the attribute that state gives at that moment.
 * FirstDifference and SideBySide work on the finished grids, whose rows callers count from 1 while
 * the arrays count from 0.
 */
#include "support/tmux_screen.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace vorn::test {

namespace {

// ANSI colour number to PC colour number; the map is its own inverse.
constexpr int kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct Sgr {
  int fg = -1, bg = -1;  // -1: the default; fg 8-15 the bright colours
  bool bold = false, blink = false, reverse = false;

  // Colours stay in ANSI numbering until here. Bold with 33 and 44 gives f = 3 and b = 4, which
  // map to 6 and 1: 6 | 8 | 0x10 = 0x1E. Reverse video drops the intensity bit, so default colours
  // reversed give 0x70.
  std::uint8_t Attr() const {
    int f = fg < 0 ? 7 : fg & 7;
    int b = bg < 0 ? 0 : bg & 7;
    bool bright = bold || fg >= 8;
    if (reverse) {
      std::swap(f, b);
      bright = false;
    }
    return static_cast<std::uint8_t>(kPcColour[f] | (bright ? 8 : 0) | (kPcColour[b] << 4) |
                                     (blink ? 0x80 : 0));
  }

  void Apply(const std::vector<int>& p) {
    for (std::size_t i = 0; i < p.size(); ++i) {
      const int v = p[i];
      if (v == 0) {
        *this = Sgr{};
      } else if (v == 1) {
        bold = true;
      } else if (v == 22) {
        bold = false;
      } else if (v == 5) {
        blink = true;
      } else if (v == 25) {
        blink = false;
      } else if (v == 7) {
        reverse = true;
      } else if (v == 27) {
        reverse = false;
      } else if (v >= 30 && v <= 37) {
        fg = v - 30;
      } else if (v == 39) {
        fg = -1;
      } else if (v >= 40 && v <= 47) {
        bg = v - 40;
      } else if (v == 49) {
        bg = -1;
      } else if (v >= 90 && v <= 97) {
        fg = v - 90 + 8;
      } else if (v >= 100 && v <= 107) {
        bg = v - 100;
      } else if (v == 38 || v == 48) {
        // 256 colours (5;n) or direct colour (2;r;g;b): the first sixteen
        // of the 256 are the ones above.
        int colour = -1;
        // The arguments are skipped along with the code, or the 5 in 38;5;n would be taken as
        // blink. Palette entries from 16 up and direct colours have no PC equivalent here and
        // become the default.
        if (i + 2 < p.size() && p[i + 1] == 5) {
          colour = p[i + 2] < 16 ? p[i + 2] : -1;
          i += 2;
        } else if (i + 4 < p.size() && p[i + 1] == 2) {
          i += 4;
        }
        if (v == 38) {
          fg = colour;
        } else {
          bg = colour < 0 ? -1 : colour & 7;
        }
      }
    }
  }
};

std::string Utf8(char32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

}  // namespace

TerminalScreen ParseCapture(const std::string& capture) {
  TerminalScreen screen{};
  // Kept across line ends: a colour set in one row holds in the next until a sequence changes it.
  Sgr sgr;
  int row = 0, col = 0;
  std::size_t i = 0;
  while (i < capture.size() && row < 25) {
    const auto b = static_cast<unsigned char>(capture[i]);
    if (b == '\n') {
      ++row;
      col = 0;
      ++i;
      continue;
    }
    if (b == 0x1B) {
      // ESC [ parameters final: only SGR changes a cell.
      std::size_t j = i + 1;
      if (j < capture.size() && capture[j] == '[') ++j;
      // Starts with one 0, so ESC[m acts as a reset and ESC[;1m as 0 then 1.
      std::vector<int> params(1, 0);
      while (j < capture.size() && ((capture[j] >= '0' && capture[j] <= '9') || capture[j] == ';')) {
        if (capture[j] == ';') {
          params.push_back(0);
        } else {
          params.back() = params.back() * 10 + (capture[j] - '0');
        }
        ++j;
      }
      if (j < capture.size() && capture[j] == 'm') sgr.Apply(params);
      i = j + 1;
      continue;
    }
    char32_t cp = b;
    std::size_t len = 1;
    if (b >= 0xF0) {
      cp = b & 0x07;
      len = 4;
    } else if (b >= 0xE0) {
      cp = b & 0x0F;
      len = 3;
    } else if (b >= 0xC0) {
      cp = b & 0x1F;
      len = 2;
    }
    // Each continuation byte adds six bits: E2 96 88 goes 0x2, 0x96, 0x2588. A character cut off
    // by the end of the capture stops early.
    for (std::size_t k = 1; k < len && i + k < capture.size(); ++k) {
      cp = (cp << 6) | (static_cast<unsigned char>(capture[i + k]) & 0x3F);
    }
    i += len;
    // Characters past column 80 are dropped, not wrapped; cells never reached stay grey blanks on
    // black.
    if (col < 80) screen[row][col] = TerminalCell{cp, sgr.Attr()};
    ++col;
  }
  return screen;
}

std::string FirstDifference(const TerminalScreen& a, const TerminalScreen& b, int first_row,
                            int last_row) {
  for (int r = first_row - 1; r < last_row; ++r) {
    for (int c = 0; c < 80; ++c) {
      const TerminalCell& x = a[r][c];
      const TerminalCell& y = b[r][c];
      const bool blank = x.ch == U' ' && y.ch == U' ';
      // The mask 0x70 leaves out foreground, intensity and blink: blanks in 0x07 and 0x0F agree,
      // in 0x07 and 0x17 they differ.
      const bool same = x.ch == y.ch && (blank ? (x.attr & 0x70) == (y.attr & 0x70) : x.attr == y.attr);
      if (same) continue;
      char m[160];
      std::snprintf(m, sizeof m, "row %d column %d: U+%04X in %02X against U+%04X in %02X", r + 1,
                    c + 1, static_cast<unsigned>(x.ch), x.attr, static_cast<unsigned>(y.ch), y.attr);
      return m;
    }
  }
  return {};
}

std::string RowText(const TerminalScreen& s, int r) {
  std::string out;
  // r must be 1 to 25. A zero character prints as a space, so the columns still line up.
  for (const TerminalCell& cell : s[r - 1]) out += Utf8(cell.ch == 0 ? U' ' : cell.ch);
  return out;
}

std::string SideBySide(const TerminalScreen& a, const TerminalScreen& b) {
  std::string out;
  for (int r = 1; r <= 25; ++r) out += RowText(a, r) + "|" + RowText(b, r) + "\n";
  return out;
}

}  // namespace vorn::test
