// The host's door information record (EXITINFO.BBS): exactly 2363 bytes.
// Only the named fields are interpreted; every other byte is kept.
#pragma once

#include "util/byte_record.h"

namespace vorn {

inline constexpr std::size_t kExitInfoSize = 2363;

// The caller's terminal in the attribute bytes: ANSI in the first, AVATAR in
// the second.
inline constexpr std::uint8_t kUserAttr1Ansi = 0x08;
inline constexpr std::uint8_t kUserAttr2Avatar = 0x02;

struct ExitInfoRecord : ByteRecord<kExitInfoSize> {
  VORN_FIELD_U16(baud_rate, 0)
  VORN_FIELD_I32(total_system_calls, 2)
  VORN_FIELD_STR(last_caller_name, 6, 35)
  VORN_FIELD_STR(user_name, 241, 35)
  VORN_FIELD_STR(user_location, 277, 25)
  VORN_FIELD_STR(address_line1, 354, 50)
  VORN_FIELD_STR(address_line2, 405, 50)
  VORN_FIELD_STR(address_line3, 456, 50)
  VORN_FIELD_STR(user_handle, 507, 35)
  VORN_FIELD_STR(user_comment, 543, 80)
  VORN_FIELD_STR(data_phone, 628, 15)
  VORN_FIELD_STR(voice_phone, 644, 15)
  VORN_FIELD_STR(last_call_time, 660, 5)
  VORN_FIELD_STR(last_call_date, 666, 8)
  VORN_FIELD_U8(user_attr1, 675)
  VORN_FIELD_U8(user_attr2, 676)
  VORN_FIELD_U8(user_flags_a, 677)
  VORN_FIELD_U8(user_flags_b, 678)
  VORN_FIELD_U8(user_flags_c, 679)
  VORN_FIELD_U8(user_flags_d, 680)
  VORN_FIELD_I32(netmail_credit, 681)
  VORN_FIELD_U16(msgs_posted, 689)
  VORN_FIELD_U16(security_level, 691)
  VORN_FIELD_I32(high_msg_read, 693)
  VORN_FIELD_I32(times_called, 697)
  VORN_FIELD_I32(upload_count, 701)
  VORN_FIELD_I32(download_count, 705)
  VORN_FIELD_I32(upload_kb, 709)
  VORN_FIELD_I32(download_kb, 713)
  VORN_FIELD_I16(minutes_used_today, 721)
  VORN_FIELD_U16(screen_length, 723)
  VORN_FIELD_U16(user_group, 726)
  VORN_FIELD_STR(first_call_date, 1128, 8)
  VORN_FIELD_STR(birth_date, 1137, 8)
  VORN_FIELD_STR(subscription_date, 1146, 8)
  VORN_FIELD_U8(language_number, 1156)
  VORN_FIELD_U8(date_format, 1157)
  VORN_FIELD_STR(forward_to, 1158, 35)
  VORN_FIELD_U16(msg_area, 1194)
  VORN_FIELD_U16(file_area, 1196)
  VORN_FIELD_U8(default_protocol, 1198)
  VORN_FIELD_U16(file_group, 1199)
  VORN_FIELD_U8(user_sex, 1202)
  VORN_FIELD_U16(msg_group, 1207)
  VORN_FIELD_U8(event_status, 1257)
  VORN_FIELD_STR(event_start_time, 1258, 5)
  VORN_FIELD_U8(event_errorlevel, 1264)
  VORN_FIELD_U16(time_left, 1293)
  VORN_FIELD_I16(user_record, 1299)
  VORN_FIELD_U16(page_count, 1303)
  VORN_FIELD_U16(download_limit_kb, 1305)
  VORN_FIELD_STR(time_of_creation, 1307, 5)
  VORN_FIELD_BOOL(wants_chat, 1317)
  VORN_FIELD_BOOL(error_free_connect, 1971)
  VORN_FIELD_BOOL(sysop_next, 1972)
  VORN_FIELD_BOOL(emsi_session, 1973)
  VORN_FIELD_STR(emsi_capabilities, 2056, 40)
  VORN_FIELD_STR(emsi_requests, 2097, 40)
  VORN_FIELD_STR(emsi_software, 2138, 40)
  VORN_FIELD_U8(status_line_page, 2263)
  VORN_FIELD_BOOL(rip_mode, 2276)
};

}  // namespace vorn
