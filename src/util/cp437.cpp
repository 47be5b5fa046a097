#include "util/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace vorn {

namespace {

// 00h-1Fh: the glyphs the PC shows for the control codes (00h as a blank).
constexpr char32_t kLow[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

// 80h-FFh (FFh, the no-break space, is shown as a blank).
constexpr char32_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x0020,  // F8
};

constexpr char32_t kHouse = 0x2302;  // 7Fh
constexpr char32_t kNoBreakSpace = 0x00A0;

Utf8Glyph Encode(char32_t cp) {
  Utf8Glyph g{};
  if (cp < 0x80) {
    g.bytes[0] = static_cast<char>(cp);
    g.len = 1;
  } else if (cp < 0x800) {
    g.bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
    g.bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
    g.len = 2;
  } else {
    g.bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
    g.bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    g.bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
    g.len = 3;
  }
  return g;
}

}  // namespace

char32_t Cp437ToUnicode(std::uint8_t ch) {
  if (ch < 0x20) return kLow[ch];
  if (ch == 0x7F) return kHouse;
  if (ch >= 0x80) return kHigh[ch - 0x80];
  return ch;
}

const Utf8Glyph& Cp437Glyph(std::uint8_t ch) {
  // Built once: the renderer looks a glyph up for every cell it sends.
  static const std::array<Utf8Glyph, 256> glyphs = [] {
    std::array<Utf8Glyph, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = Encode(Cp437ToUnicode(static_cast<std::uint8_t>(i)));
    return t;
  }();
  return glyphs[ch];
}

std::string Cp437ToUtf8Text(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\r' || c == '\n') {
      out += c;
      continue;
    }
    const Utf8Glyph& g = Cp437Glyph(static_cast<std::uint8_t>(c));
    out.append(g.bytes, g.len);
  }
  return out;
}

void AppendUtf8(std::string& out, char32_t cp) {
  const Utf8Glyph g = Encode(cp);
  out.append(g.bytes, g.len);
}

int UnicodeToCp437(char32_t cp) {
  if (cp >= 0x20 && cp < 0x7F) return static_cast<int>(cp);
  // The letters and graphics of 80h-FEh, sorted by code point for a binary
  // search; the no-break space stands for FFh.
  using Entry = std::pair<char32_t, std::uint8_t>;
  static const std::array<Entry, 128> sorted = [] {
    std::array<Entry, 128> t{};
    for (int i = 0; i < 127; ++i) t[i] = {kHigh[i], static_cast<std::uint8_t>(0x80 + i)};
    t[127] = {kNoBreakSpace, 0xFF};
    std::sort(t.begin(), t.end());
    return t;
  }();
  auto it = std::lower_bound(sorted.begin(), sorted.end(), Entry{cp, 0});
  if (it != sorted.end() && it->first == cp) return it->second;
  return -1;
}

}  // namespace vorn
