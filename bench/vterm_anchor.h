// libvterm as the benchmarks' anchor: an independent terminal emulator
// parsing the bytes the door shows, on an 80 x 25 screen, timed in
// processor time.
//
// It runs in UTF-8 mode with the PC set's upper half (80h-FFh) given as
// characters of the private-use area (U+E080-U+E0FF), as a terminal that
// shows CP437 takes them: in its 8-bit mode libvterm would take 80h-9Fh as
// C1 controls and parse a different stream from the one the door shows.
// The translation is made before the clock starts.
#pragma once

#include <time.h>

#include <algorithm>
#include <cstddef>
#include <string>

#include <vterm.h>

namespace vorn::bench {

inline double ThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// The bytes as libvterm gets them: 00h-7Fh as they are, 80h-FFh as U+E000
// plus the byte, in UTF-8.
inline std::string PrivateUseUtf8(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const unsigned b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out.push_back(c);
      continue;
    }
    const unsigned cp = 0xE000 + b;
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
  return out;
}

// libvterm parsing `utf8` (made by PrivateUseUtf8) into its screen, in
// pieces of `piece` bytes: its processor time in ms.
inline double VtermCpuMs(const std::string& utf8, std::size_t piece = 4096) {
  VTerm* vt = vterm_new(25, 80);
  vterm_set_utf8(vt, 1);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);
  const double t0 = ThreadCpuMs();
  for (std::size_t at = 0; at < utf8.size(); at += piece) {
    vterm_input_write(vt, utf8.data() + at, std::min(piece, utf8.size() - at));
  }
  const double ms = ThreadCpuMs() - t0;
  vterm_free(vt);
  return ms;
}

}  // namespace vorn::bench
