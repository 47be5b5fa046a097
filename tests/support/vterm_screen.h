// A terminal screen kept by libvterm, an independent emulator, from the bytes
// a program wrote to its terminal: what the sysop would see on it.
#pragma once

#include <cstddef>
#include <string>

struct VTerm;
struct VTermScreen;

namespace vorn::test {

class VtermScreen {
 public:
  // A UTF-8 terminal with the alternate screen, `rows` x `cols`.
  explicit VtermScreen(int rows = 25, int cols = 80);
  ~VtermScreen();
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  // Feeds the terminal what was written to it since the last call: `all` is
  // everything written so far (DoorProcess::ConsoleOutput()).
  void Follow(const std::string& all);
  // Row r (from 1) as UTF-8 text, blanks at its end removed.
  std::string Row(int r) const;
  // The whole screen, a row a line.
  std::string Text() const;
  bool Shows(const std::string& text) const { return Text().find(text) != std::string::npos; }

 private:
  VTerm* vt_;
  VTermScreen* screen_;
  int rows_, cols_;
  std::size_t fed_ = 0;
};

}  // namespace vorn::test
