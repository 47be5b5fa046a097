// Images of the host's configuration files: CONFIG.RA (6331 bytes), MODEM.RA
// (1159 bytes) and one LIMITS.RA record (80 bytes).
#pragma once

#include <string>

#include "util/byte_record.h"

namespace vorn {

inline constexpr std::size_t kHostConfigSize = 6331;
inline constexpr std::size_t kModemConfigSize = 1159;
inline constexpr std::size_t kLimitsRecordSize = 80;

struct HostConfig : ByteRecord<kHostConfigSize> {
  VORN_FIELD_U16(config_version, 0)
  // Paging hours of day d (0 = Sunday), HH:MM.
  std::string page_start(int day) const { return Str(595 + 6 * day, 5); }
  void set_page_start(int day, const std::string& v) { SetStr(595 + 6 * day, 5, v); }
  std::string page_end(int day) const { return Str(637 + 6 * day, 5); }
  void set_page_end(int day, const std::string& v) { SetStr(637 + 6 * day, 5, v); }
  VORN_FIELD_STR(display_files_dir, 812, 60)
  VORN_FIELD_STR(message_base_dir, 995, 60)
  VORN_FIELD_STR(system_dir, 1056, 60)
  VORN_FIELD_STR(sysop_title, 1374, 35)
  VORN_FIELD_STR(log_file_name, 1410, 60)
  VORN_FIELD_BOOL(direct_video, 1475)
  VORN_FIELD_BOOL(snow_check, 1476)
  VORN_FIELD_BOOL(text_dos_commands, 1496)
  VORN_FIELD_U8(status_colour_fg, 1524)
  VORN_FIELD_U8(status_colour_bg, 1525)
  VORN_FIELD_U8(chat_colour_fg, 1528)
  VORN_FIELD_U8(chat_colour_bg, 1529)
  VORN_FIELD_BOOL(multi_line, 1538)
  VORN_FIELD_BOOL(brief_log_lines, 1547)
  // Command of the sysop key Alt-F<n>, n = 1..10.
  std::string alt_f_command(int n) const { return Str(1552 + 61 * (n - 1), 60); }
  void set_alt_f_command(int n, const std::string& v) { SetStr(1552 + 61 * (n - 1), 60, v); }
  VORN_FIELD_STR(external_chat_command, 2822, 60)
  VORN_FIELD_BOOL(shell_flag, 3026)
  VORN_FIELD_STR(node_files_dir, 3027, 60)
};

struct ModemConfig : ByteRecord<kModemConfigSize> {
  VORN_FIELD_BOOL(send_break, 10)
  VORN_FIELD_STR(error_free_suffix, 843, 15)
};

struct LimitsRecord : ByteRecord<kLimitsRecordSize> {
  VORN_FIELD_U16(security, 0)
  VORN_FIELD_U16(daily_time, 2)
  // Download limit for a speed: 300..19200 at offsets 4..22, any other 24,
  // local (0) 26.
  std::uint16_t DownloadLimitFor(std::uint16_t baud_rate) const;
};

}  // namespace vorn
