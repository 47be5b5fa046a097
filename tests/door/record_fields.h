// The named fields of the host records with their offsets as the file
// formats give them, for the layout checks of record_layout.h.
#pragma once

#include <string>
#include <vector>

#include "app/customiser_state.h"
#include "door/record_layout.h"
#include "rafiles/language.h"
#include "state/exitinfo_record.h"
#include "state/host_records.h"
#include "state/useron_record.h"

namespace vorn::test {

// Each row gives a field's accessor name and its offset, and for a string also the most characters
// it holds. A string takes one byte more than that: user_name at 241 with 35 characters ends where
// user_location begins, at 277. Numbers follow without padding, so 32-bit fields stand at odd
// offsets such as 681. Gaps in the offsets are bytes without a named field here.
inline std::vector<Field<ExitInfoRecord>> ExitInfoFields() {
  using R = ExitInfoRecord;
  return {
      LAYOUT_NUM(R, U16, baud_rate, 0),
      LAYOUT_NUM(R, I32, total_system_calls, 2),
      LAYOUT_STR(R, last_caller_name, 6, 35),
      LAYOUT_STR(R, user_name, 241, 35),
      LAYOUT_STR(R, user_location, 277, 25),
      LAYOUT_STR(R, address_line1, 354, 50),
      LAYOUT_STR(R, address_line2, 405, 50),
      LAYOUT_STR(R, address_line3, 456, 50),
      LAYOUT_STR(R, user_handle, 507, 35),
      LAYOUT_STR(R, user_comment, 543, 80),
      LAYOUT_STR(R, data_phone, 628, 15),
      LAYOUT_STR(R, voice_phone, 644, 15),
      LAYOUT_STR(R, last_call_time, 660, 5),
      LAYOUT_STR(R, last_call_date, 666, 8),
      LAYOUT_NUM(R, U8, user_attr1, 675),
      LAYOUT_NUM(R, U8, user_attr2, 676),
      LAYOUT_NUM(R, U8, user_flags_a, 677),
      LAYOUT_NUM(R, U8, user_flags_b, 678),
      LAYOUT_NUM(R, U8, user_flags_c, 679),
      LAYOUT_NUM(R, U8, user_flags_d, 680),
      LAYOUT_NUM(R, I32, netmail_credit, 681),
      LAYOUT_NUM(R, U16, msgs_posted, 689),
      LAYOUT_NUM(R, U16, security_level, 691),
      LAYOUT_NUM(R, I32, high_msg_read, 693),
      LAYOUT_NUM(R, I32, times_called, 697),
      LAYOUT_NUM(R, I32, upload_count, 701),
      LAYOUT_NUM(R, I32, download_count, 705),
      LAYOUT_NUM(R, I32, upload_kb, 709),
      LAYOUT_NUM(R, I32, download_kb, 713),
      LAYOUT_NUM(R, I16, minutes_used_today, 721),
      LAYOUT_NUM(R, U16, screen_length, 723),
      LAYOUT_NUM(R, U16, user_group, 726),
      LAYOUT_STR(R, first_call_date, 1128, 8),
      LAYOUT_STR(R, birth_date, 1137, 8),
      LAYOUT_STR(R, subscription_date, 1146, 8),
      LAYOUT_NUM(R, U8, language_number, 1156),
      LAYOUT_NUM(R, U8, date_format, 1157),
      LAYOUT_STR(R, forward_to, 1158, 35),
      LAYOUT_NUM(R, U16, msg_area, 1194),
      LAYOUT_NUM(R, U16, file_area, 1196),
      LAYOUT_NUM(R, U8, default_protocol, 1198),
      LAYOUT_NUM(R, U16, file_group, 1199),
      LAYOUT_NUM(R, U8, user_sex, 1202),
      LAYOUT_NUM(R, U16, msg_group, 1207),
      LAYOUT_NUM(R, U8, event_status, 1257),
      LAYOUT_STR(R, event_start_time, 1258, 5),
      LAYOUT_NUM(R, U8, event_errorlevel, 1264),
      LAYOUT_NUM(R, U16, time_left, 1293),
      LAYOUT_NUM(R, I16, user_record, 1299),
      LAYOUT_NUM(R, U16, page_count, 1303),
      LAYOUT_NUM(R, U16, download_limit_kb, 1305),
      LAYOUT_STR(R, time_of_creation, 1307, 5),
      LAYOUT_NUM(R, Bool, wants_chat, 1317),
      LAYOUT_NUM(R, Bool, error_free_connect, 1971),
      LAYOUT_NUM(R, Bool, sysop_next, 1972),
      LAYOUT_NUM(R, Bool, emsi_session, 1973),
      LAYOUT_STR(R, emsi_capabilities, 2056, 40),
      LAYOUT_STR(R, emsi_requests, 2097, 40),
      LAYOUT_STR(R, emsi_software, 2138, 40),
      LAYOUT_NUM(R, U8, status_line_page, 2263),
      LAYOUT_NUM(R, Bool, rip_mode, 2276),
  };
}

// The single fields are listed directly; the repeated ones are added by loops, since their
// accessors take an index and their offsets follow from it.
inline std::vector<Field<HostConfig>> HostConfigFields() {
  using R = HostConfig;
  std::vector<Field<R>> fields = {
      LAYOUT_NUM(R, U16, config_version, 0),
      LAYOUT_STR(R, display_files_dir, 812, 60),
      LAYOUT_STR(R, message_base_dir, 995, 60),
      LAYOUT_STR(R, system_dir, 1056, 60),
      LAYOUT_STR(R, sysop_title, 1374, 35),
      LAYOUT_STR(R, log_file_name, 1410, 60),
      LAYOUT_NUM(R, Bool, direct_video, 1475),
      LAYOUT_NUM(R, Bool, snow_check, 1476),
      LAYOUT_NUM(R, Bool, text_dos_commands, 1496),
      LAYOUT_NUM(R, U8, status_colour_fg, 1524),
      LAYOUT_NUM(R, U8, status_colour_bg, 1525),
      LAYOUT_NUM(R, U8, chat_colour_fg, 1528),
      LAYOUT_NUM(R, U8, chat_colour_bg, 1529),
      LAYOUT_NUM(R, Bool, multi_line, 1538),
      LAYOUT_NUM(R, Bool, brief_log_lines, 1547),
      LAYOUT_STR(R, external_chat_command, 2822, 60),
      LAYOUT_NUM(R, Bool, shell_flag, 3026),
      LAYOUT_STR(R, node_files_dir, 3027, 60),
  };
  // The order must match the index that page_start and page_end take, since the name is used just
  // to label the field in a failure.
  static const char* const kDays[] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
  // The paging hours, Sunday first, 6 bytes a day; the Alt-F commands, 61
  // bytes apart.
  for (int day = 0; day < 7; ++day) {
    // Five characters and the extra byte make the step of 6, so Wednesday, day 3, starts at 595 +
    // 18 = 613. The null entries are the number accessors, which a string field lacks. The day is
    // captured by value because the functions outlive the loop.
    fields.push_back({std::string("page_start_") + kDays[day], 595u + 6 * day, test::Kind::Str, 5,
                      nullptr, nullptr, [day](const R& r) { return r.page_start(day); },
                      [day](R& r, const std::string& v) { r.set_page_start(day, v); }});
    // The end times form a second block right behind the seven start times: 595 + 7 * 6 = 637.
    fields.push_back({std::string("page_end_") + kDays[day], 637u + 6 * day, test::Kind::Str, 5,
                      nullptr, nullptr, [day](const R& r) { return r.page_end(day); },
                      [day](R& r, const std::string& v) { r.set_page_end(day, v); }});
  }
  // The commands are numbered from 1, as the accessor expects, so the offset uses n - 1: the first
  // is at 1552 and the tenth at 1552 + 549 = 2101.
  for (int n = 1; n <= 10; ++n) {
    fields.push_back({"alt_f" + std::to_string(n) + "_command", 1552u + 61 * (n - 1), test::Kind::Str, 60,
                      nullptr, nullptr, [n](const R& r) { return r.alt_f_command(n); },
                      [n](R& r, const std::string& v) { r.set_alt_f_command(n, v); }});
  }
  return fields;
}

// name and handle fill 36 bytes each and bring line_number to 72; city ends right before status at
// 101.
inline std::vector<Field<UseronRecord>> UseronFields() {
  using R = UseronRecord;
  return {
      LAYOUT_STR(R, name, 0, 35),
      LAYOUT_STR(R, handle, 36, 35),
      LAYOUT_NUM(R, U8, line_number, 72),
      LAYOUT_STR(R, city, 75, 25),
      LAYOUT_NUM(R, U8, status, 101),
      LAYOUT_STR(R, status_text, 103, 10),
  };
}

// The distance between the two fields matters to the tests of short files: a MODEM.RA of 11 bytes
// just includes send_break at offset 10 and nothing of the suffix.
inline std::vector<Field<ModemConfig>> ModemFields() {
  using R = ModemConfig;
  return {
      LAYOUT_NUM(R, Bool, send_break, 10),
      LAYOUT_STR(R, error_free_suffix, 843, 15),
  };
}

// Only the level and the daily time have named accessors. The download limits by speed, from
// offset 4 to 26, are reached by offset, as the tests of the security limits do.
inline std::vector<Field<LimitsRecord>> LimitsFields() {
  using R = LimitsRecord;
  return {
      LAYOUT_NUM(R, U16, security, 0),
      LAYOUT_NUM(R, U16, daily_time, 2),
  };
}

// display_text takes 136 bytes from 131 and so ends where hot_key begins, at 267. The bytes
// between item_type and the text are not named here.
inline std::vector<Field<MenuRecord>> MenuFields() {
  using R = MenuRecord;
  return {
      LAYOUT_NUM(R, U8, item_type, 0),
      LAYOUT_STR(R, display_text, 131, 135),
      LAYOUT_STR(R, hot_key, 267, 8),
  };
}

// name fills bytes 0 to 20, so byte 21 lies unnamed before text_file. text_file ends at 82, well
// before text_path at 144; an offset worked out by adding up the named lengths would be wrong.
inline std::vector<Field<LanguageRecord>> LanguageFields() {
  using R = LanguageRecord;
  return {
      LAYOUT_STR(R, name, 0, 20),
      LAYOUT_STR(R, text_file, 22, 60),
      LAYOUT_STR(R, text_path, 144, 60),
  };
}

}  // namespace vorn::test
