// Screen save and restore around external programs and the sysop chat: a
// rectangle of the local screen with the cursor, the caller's colour and the
// status page.
#include "door/screen_save.h"

#include <algorithm>

#include "console/console.h"
#include "console/screen.h"
#include "input/status_line.h"
#include "state/door_context.h"
#include "term/encoder.h"

namespace vorn {

namespace {

constexpr std::size_t kHeaderSize = 8;

}  // namespace

std::unique_ptr<SavedScreen> SaveScreen(std::uint8_t left, std::uint8_t top, std::uint8_t width,
                                        std::uint8_t height) {
  // The area is kept inside the screen: a corner of 0 counts as 1, and an
  // area reaching past column 80 or row 25 ends there.
  const int l = std::clamp<int>(left, 1, kScreenColumns);
  const int t = std::clamp<int>(top, 1, kScreenRows);
  const int w = std::min<int>(width, kScreenColumns - l + 1);
  const int h = std::min<int>(height, kScreenRows - t + 1);

  auto saved = std::make_unique<SavedScreen>();
  std::vector<std::uint8_t>& b = saved->block;
  b.resize(kHeaderSize + static_cast<std::size_t>(w) * h * 2);
  b[0] = static_cast<std::uint8_t>(l);
  b[1] = static_cast<std::uint8_t>(t);
  b[2] = static_cast<std::uint8_t>(ConsoleWhereX());
  b[3] = static_cast<std::uint8_t>(ConsoleWhereY());
  b[4] = static_cast<std::uint8_t>(w);
  b[5] = static_cast<std::uint8_t>(h);
  b[6] = CallerAttribute();
  b[7] = Door().exitinfo.status_line_page();
  ConsoleCopyRect(l, t, l + w - 1, t + h - 1, b.data() + kHeaderSize);
  return saved;
}

void RestoreScreen(std::unique_ptr<SavedScreen> saved) {
  if (!saved || saved->block.size() < kHeaderSize) return;
  const std::vector<std::uint8_t>& b = saved->block;
  const int l = b[0], t = b[1], w = b[4], h = b[5];
  // Only a block as SaveScreen made it is put back.
  if (l < 1 || t < 1 || l + w - 1 > kScreenColumns || t + h - 1 > kScreenRows ||
      b.size() != kHeaderSize + static_cast<std::size_t>(w) * h * 2) {
    return;
  }
  ConsoleGotoXY(b[2], b[3]);
  // Both sides take the saved colour; the caller is sent nothing.
  SetCurrentAttribute(b[6]);
  SetCallerAttribute(b[6]);
  ConsoleRestoreRect(l, t, l + w - 1, t + h - 1, b.data() + kHeaderSize);
  // The whole screen: the status bar shown at save time comes back.
  if (w == kScreenColumns && h == kScreenRows) ShowStatusPage(Redrawn(b[7]));
}

}  // namespace vorn
