// A stream of bytes like the door's screens and display files, made piece
// by piece from a seed so that two consumers see the same bytes without the
// whole stream being held: CP437 text with line ends, ANSI colour, cursor and
// clear sequences, and, where asked, the door's backtick colour and cursor
// codes and AVATAR commands.
#pragma once

#include <cstddef>
#include <cstdio>
#include <random>
#include <string>

namespace vorn::bench {

// The mixed stream, one piece at a time.
class StreamMaker {
 public:
  static constexpr std::size_t kPiece = 4096;
  // `door_codes`: backtick codes and AVATAR commands among the ANSI.
  StreamMaker(unsigned seed, std::size_t total, bool door_codes)
      : rng_(seed), total_(total), door_codes_(door_codes) {}

  // Fills `out` with the next piece (about kPiece bytes); false at the end.
  bool Next(std::string& out) {
    out.clear();
    if (made_ >= total_) return false;
    while (out.size() < kPiece) AddSegment(out);
    if (made_ + out.size() > total_) out.resize(total_ - made_);
    made_ += out.size();
    return true;
  }

 private:
  int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  void AddText(std::string& out) {
    const int n = Pick(5, 70);
    for (int i = 0; i < n; ++i) {
      int c = Pick(0x20, 0xFE);
      if (c == '`' || c == 0x7F) c = ' ';
      out.push_back(static_cast<char>(c));
    }
    if (Pick(0, 2) == 0) out += "\r\n";
  }

  void AddSegment(std::string& out) {
    char buf[32];
    int kind = Pick(0, 11);
    if (!door_codes_) {
      // An ANSI screen as a sysop's drawing program writes it: the door's
      // own codes become ANSI colours, cursor moves, text and line ends.
      static constexpr int kAnsiOnly[12] = {0, 1, 2, 3, 4, 7, 8, 7, 8, 0, 12, 0};
      kind = kAnsiOnly[kind];
    }
    switch (kind) {
      case 0: case 1: case 2: case 3: case 4:
        AddText(out);
        break;
      case 5:
        std::snprintf(buf, sizeof buf, "`f%d:`b%d:", Pick(0, 15), Pick(0, 7));
        out += buf;
        break;
      case 6:
        switch (Pick(0, 3)) {
          case 0: std::snprintf(buf, sizeof buf, "`x%d:", Pick(1, 80)); break;
          case 1: std::snprintf(buf, sizeof buf, "`y%d:", Pick(1, 25)); break;
          case 2: std::snprintf(buf, sizeof buf, "`g%d,%d:", Pick(1, 80), Pick(1, 25)); break;
          default: std::snprintf(buf, sizeof buf, "`%c:", "hle"[Pick(0, 2)]); break;
        }
        out += buf;
        break;
      case 7:
        std::snprintf(buf, sizeof buf, "\x1b[%d;%d;%dm", Pick(0, 1), 30 + Pick(0, 7), 40 + Pick(0, 7));
        out += buf;
        break;
      case 8:
        switch (Pick(0, 4)) {
          case 0: std::snprintf(buf, sizeof buf, "\x1b[%d;%dH", Pick(1, 25), Pick(1, 80)); break;
          case 1: std::snprintf(buf, sizeof buf, "\x1b[%d%c", Pick(1, 9), "ABCD"[Pick(0, 3)]); break;
          case 2: std::snprintf(buf, sizeof buf, "\x1b[K"); break;
          case 3: std::snprintf(buf, sizeof buf, "\x1b[s\x1b[u"); break;
          default: std::snprintf(buf, sizeof buf, "%s", Pick(0, 30) == 0 ? "\x1b[2J" : "\x1b[0m"); break;
        }
        out += buf;
        break;
      case 9: {
        const int kind = Pick(0, 3);
        if (kind == 0) {
          out += {0x16, 0x01, static_cast<char>(Pick(0, 127))};
        } else if (kind == 1) {
          out += {0x16, 0x08, static_cast<char>(Pick(1, 25)), static_cast<char>(Pick(1, 80))};
        } else if (kind == 2) {
          out += {0x19, static_cast<char>(Pick(0x21, 0x7E)), static_cast<char>(Pick(1, 40))};
        } else {
          out += {0x16, 0x07};
        }
        break;
      }
      case 12:
        out += "\r\n";
        break;
      case 10:
        // Now and then a clear screen the AVATAR way.
        out.push_back(Pick(0, 20) == 0 ? '\x0c' : '\n');
        break;
      default:
        out += "``";  // a literal backtick
        break;
    }
  }

  std::mt19937 rng_;
  std::size_t total_;
  bool door_codes_;
  std::size_t made_ = 0;
};


}  // namespace vorn::bench
