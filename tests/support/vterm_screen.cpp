#include "support/vterm_screen.h"

#include <vterm.h>

#include "platform/cp437.h"

namespace vorn::test {

VtermScreen::VtermScreen(int rows, int cols) : rows_(rows), cols_(cols) {
  vt_ = vterm_new(rows, cols);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

VtermScreen::~VtermScreen() { vterm_free(vt_); }

void VtermScreen::Follow(const std::string& all) {
  if (all.size() <= fed_) return;
  vterm_input_write(vt_, all.data() + fed_, all.size() - fed_);
  fed_ = all.size();
}

std::string VtermScreen::Row(int r) const {
  std::string text;
  for (int c = 0; c < cols_; ++c) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{r - 1, c}, &cell);
    AppendUtf8(text, cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]));
  }
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string VtermScreen::Text() const {
  std::string text;
  for (int r = 1; r <= rows_; ++r) text += Row(r) + "\n";
  return text;
}

}  // namespace vorn::test
