#include "console/scan_codes.h"

#include <array>

namespace vorn {

std::string_view KeyName(std::uint8_t code) {
  static const std::array<std::string_view, 141> names = [] {
    std::array<std::string_view, 141> n{};
    n[scan::kCtrl2] = "Ctrl-2";
    n[scan::kShiftTab] = "Shift-Tab";
    const char* row1[] = {"Alt-Q", "Alt-W", "Alt-E", "Alt-R", "Alt-T",
                          "Alt-Y", "Alt-U", "Alt-I", "Alt-O", "Alt-P"};
    for (int i = 0; i < 10; ++i) n[scan::kAltQ + i] = row1[i];
    const char* row2[] = {"Alt-A", "Alt-S", "Alt-D", "Alt-F", "Alt-G",
                          "Alt-H", "Alt-J", "Alt-K", "Alt-L"};
    for (int i = 0; i < 9; ++i) n[scan::kAltA + i] = row2[i];
    const char* row3[] = {"Alt-Z", "Alt-X", "Alt-C", "Alt-V", "Alt-B", "Alt-N", "Alt-M"};
    for (int i = 0; i < 7; ++i) n[scan::kAltZ + i] = row3[i];
    const char* fkeys[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10"};
    for (int i = 0; i < 10; ++i) n[scan::FunctionKey(i + 1)] = fkeys[i];
    n[scan::kHome] = "Home";
    n[scan::kUp] = "Up";
    n[scan::kPgUp] = "PgUp";
    n[scan::kLeft] = "Left";
    n[scan::kRight] = "Right";
    n[scan::kEnd] = "End";
    n[scan::kDown] = "Down";
    n[scan::kPgDn] = "PgDn";
    n[scan::kIns] = "Ins";
    n[scan::kDel] = "Del";
    const char* shift_f[] = {"Shift-F1", "Shift-F2", "Shift-F3", "Shift-F4", "Shift-F5",
                             "Shift-F6", "Shift-F7", "Shift-F8", "Shift-F9", "Shift-F10"};
    const char* ctrl_f[] = {"Ctrl-F1", "Ctrl-F2", "Ctrl-F3", "Ctrl-F4", "Ctrl-F5",
                            "Ctrl-F6", "Ctrl-F7", "Ctrl-F8", "Ctrl-F9", "Ctrl-F10"};
    const char* alt_f[] = {"Alt-F1", "Alt-F2", "Alt-F3", "Alt-F4", "Alt-F5",
                           "Alt-F6", "Alt-F7", "Alt-F8", "Alt-F9", "Alt-F10"};
    for (int i = 0; i < 10; ++i) {
      n[scan::ShiftFunctionKey(i + 1)] = shift_f[i];
      n[scan::CtrlFunctionKey(i + 1)] = ctrl_f[i];
      n[scan::AltFunctionKey(i + 1)] = alt_f[i];
    }
    const char* ctrl_keys[] = {"Ctrl-PrtScr", "Ctrl-Left", "Ctrl-Right",
                               "Ctrl-End",    "Ctrl-PgDn", "Ctrl-Home"};
    for (int i = 0; i < 6; ++i) n[scan::kCtrlPrtScr + i] = ctrl_keys[i];
    const char* alt_digits[] = {"Alt-1", "Alt-2", "Alt-3", "Alt-4", "Alt-5", "Alt-6",
                                "Alt-7", "Alt-8", "Alt-9", "Alt-0", "Alt--", "Alt-="};
    for (int i = 0; i < 12; ++i) n[scan::kAlt1 + i] = alt_digits[i];
    n[scan::kCtrlPgUp] = "Ctrl-PgUp";
    const char* f11[] = {"F11", "F12", "Shift-F11", "Shift-F12",
                         "Ctrl-F11", "Ctrl-F12", "Alt-F11", "Alt-F12"};
    for (int i = 0; i < 8; ++i) n[scan::kF11 + i] = f11[i];
    return n;
  }();
  if (code < 3 || code > 140) return {};
  return names[code];
}

}  // namespace vorn
