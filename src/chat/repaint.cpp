#include "chat/repaint.h"

#include <array>
#include <string>

#include "console/attribute.h"
#include "console/console.h"
#include "term/encoder.h"
#include "term/pipeline_bytes.h"
#include "term/text_device.h"
#include "util/control_bytes.h"
#include "util/strings.h"

namespace vorn {

namespace {

constexpr int kCells = 1839;  // rows 1 to 23 but the last cell of row 23
constexpr int kLongestRun = 253;

// A character as the output device must be given it to show that
// character: a backtick doubled (by CellText), and every other byte that
// the device would act on shown as a blank.
std::uint8_t Shown(std::uint8_t ch) { return ShowsAsText(ch) || ch == '`' ? ch : ' '; }

std::string CellText(std::uint8_t ch, int count) {
  const std::uint8_t shown = Shown(ch);
  std::string out;
  for (int i = 0; i < count; ++i) {
    out.push_back(static_cast<char>(shown));
    if (shown == '`') out.push_back('`');
  }
  return out;
}

}  // namespace

void RepaintCallerScreen() {
  const int cursor_x = ConsoleWhereX();
  const int cursor_y = ConsoleWhereY();
  const std::uint8_t caller_attr = CallerAttribute();
  // Rows 1 to 23 are taken; the last cell of row 23 is left out below.
  std::array<std::uint8_t, 80 * 23 * 2> cells{};
  ConsoleCopyRect(1, 1, 80, 23, cells.data());

  ClearScreen();
  OutWrite("`a7:");
  std::uint8_t current = kLightGreyOnBlack;

  std::string text;
  int start = 0;
  while (start < kCells) {
    const std::uint8_t ch = cells[start * 2];
    const std::uint8_t attr = cells[start * 2 + 1];
    int end = start;  // the run's last cell
    while (end - start + 1 < kLongestRun && end + 1 < kCells && end % 80 != 79 &&
           cells[(end + 1) * 2] == ch && cells[(end + 1) * 2 + 1] == attr) {
      ++end;
    }
    const int length = end - start + 1;
    if (attr != current) {
      text += "`a" + NumberToText(attr) + ":";
      current = attr;
    }
    const bool blank = ch == ' ' || ch == kNul;
    if (length == 1) {
      text += CellText(ch, 1);
    } else if (length > 3 && blank && (attr & kBackgroundMask) == 0) {
      const int next = end + 1;
      text += "`g" + NumberToText(next % 80 + 1) + "," + NumberToText(next / 80 + 1) + ":";
    } else if (length <= 4) {
      text += CellText(ch, length);
    } else if (Shown(ch) == '`') {
      text += CellText(ch, length);
    } else {
      text += "`d" + NumberToText(Shown(ch)) + "," + NumberToText(length) + ":";
    }
    if (end % 80 == 79) text += "`g1,1:`y" + NumberToText(end / 80 + 2) + ":";
    if (text.size() > 100) {
      OutWrite(text);
      text.clear();
    }
    start = end + 1;
  }
  OutWrite(text);
  OutWrite("`a" + NumberToText(caller_attr) + ":`g" + NumberToText(cursor_x) + "," +
           NumberToText(cursor_y) + ":");
}

}  // namespace vorn
