// The login customiser's state: the menu record it patches, the choices and
// everything read and chosen during the call.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/files.h"
#include "state/exitinfo_record.h"
#include "util/byte_record.h"

namespace vorn {

inline constexpr std::size_t kMenuRecordSize = 464;

struct MenuRecord : ByteRecord<kMenuRecordSize> {
  VORN_FIELD_U8(item_type, 0)
  VORN_FIELD_STR(display_text, 131, 135)
  VORN_FIELD_STR(hot_key, 267, 8)
  // An item that does something (types above 4): its hot key is rewritten.
  bool is_action_item() const { return item_type() > 4; }
};

// choice values
inline constexpr int kChoiceSetup = 1;
inline constexpr int kChoiceYes = 2;
inline constexpr int kChoiceNo = 3;
inline constexpr int kChoiceCustom = 4;

struct LoginCustomiserState {
  std::string title_text;
  std::string ra_env;
  std::string home_dir;
  ExitInfoRecord exitinfo_copy;
  RecordFile exitinfo_file{kExitInfoSize};
  // The name exitinfo_file was opened under, for opening it again, and the
  // file it named then.
  std::string exitinfo_file_name;
  FileIdentity exitinfo_identity;
  std::string exitinfo_identity_name;
  std::string menu_file_name;
  std::int16_t bar_column = 0;
  std::int16_t bar_row = 0;
  std::int16_t hilite_colour = 0;
  std::int16_t text_colour = 0;
  std::int16_t bar_colour = 0;
  // The six configuration lines as read, and how many the file had.
  std::array<std::string, 6> config_lines;
  int config_line_count = 0;
  RecordFile menu_file{kMenuRecordSize};
  MenuRecord menu_record;
  int choice = kChoiceCustom;
  std::uint8_t key = 0;
  std::int16_t item_count = 0;
  std::int16_t current_item = 0;
  std::uint16_t selection_mask = 0;
  std::array<bool, 17> item_toggles{};   // [1..16]
  std::array<std::int32_t, 16> item_records{};  // [1..15]
};

const LoginCustomiserState& Customiser();
// The state to change: the customiser's entry, choice bar and selection list.
LoginCustomiserState& ChangeCustomiser();
void ResetCustomiser();

}  // namespace vorn
