// The sysop's view of the screen buffer on a terminal.
//
// Each frame sends only the cells that changed since the last one, with a
// colour change only where the colour changes, then places and shows the
// cursor; characters go out as UTF-8 from CP437 and attributes as 16-colour
// SGR with blink. A terminal smaller than 80 x 25 shows the top left part that
// fits; a window-size change redraws.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "console/screen.h"
#include "platform/platform.h"
#include "platform/tty_terminal.h"

namespace vorn {

class TtyDisplay final : public Display {
 public:
  // Takes the terminal. `now` gives the time for the frame rate limit.
  explicit TtyDisplay(std::shared_ptr<TtyTerminal> term, MicrosFn now = &CoarseMicros);
  ~TtyDisplay() override;

  void Refresh(bool force = false) override;
  void Suspend() override;
  void Resume() override;
  void PrintAfterEnd(const std::string& text) override;
  std::uint64_t NextFrameInUs() override;

  // At most one frame in this many microseconds unless forced.
  static constexpr std::uint64_t kFrameInterval = 20000;

 private:
  // Microseconds at `now` until the frame limit lets the next frame out, 0
  // when it does.
  std::uint64_t FrameWaitLeft(std::uint64_t now) const;
  void Frame();
  void MoveTo(int row, int col);
  void SetAttr(std::uint8_t attr);
  void ShowCursor(bool on);
  void QuerySize();

  std::shared_ptr<TtyTerminal> term_;
  MicrosFn now_;
  ScreenBuffer shown_{};          // what the terminal shows now
  bool shown_valid_ = false;      // false: the next frame repaints everything
  int attr_ = -1;                 // SGR in force on the terminal, -1 unknown
  int row_ = -1, col_ = -1;       // the terminal's cursor, -1 unknown
  bool cursor_on_ = false;
  int rows_ = kScreenRows, cols_ = kScreenColumns;
  std::uint64_t last_frame_ = 0;
  bool framed_ = false;           // a frame has been sent since the last repaint
  unsigned retaken_seen_ = 0;     // the terminal's retaken count at the last frame
  std::string out_;
};

}  // namespace vorn
