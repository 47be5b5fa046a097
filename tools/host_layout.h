// The byte layouts of the host's files, as the companion programs see them:
// the sample system writer and the record dumper share these tables. They
// are written out here on their own, apart from the door's record types, so
// that a test comparing the door with these programs catches a wrong offset
// on either side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "util/cp437.h"

namespace vorn::tools {

enum class Type {
  U8,     // unsigned byte
  Char,   // a byte holding a letter
  Flags,  // byte of flag bits
  Bool,   // 0 = false, anything else true
  U16,
  Ver,    // u16 version number, shown in hex
  I16,
  I32,
  Str,    // length byte and up to `max` characters
};

struct FieldDef {
  std::size_t offset;
  Type type;
  std::size_t max;  // Str only
  const char* name;
};

inline std::size_t Width(const FieldDef& f) {
  switch (f.type) {
    case Type::U8:
    case Type::Char:
    case Type::Flags:
    case Type::Bool: return 1;
    case Type::U16:
    case Type::Ver:
    case Type::I16: return 2;
    case Type::I32: return 4;
    case Type::Str: return f.max + 1;
  }
  return 0;
}

// EXITINFO.BBS, one record of 2363 bytes.
inline constexpr std::size_t kExitInfoBytes = 2363;
inline const std::vector<FieldDef> kExitInfo = {
    {0, Type::U16, 0, "baud_rate"},
    {2, Type::I32, 0, "total_system_calls"},
    {6, Type::Str, 35, "last_caller_name"},
    {241, Type::Str, 35, "user_name"},
    {277, Type::Str, 25, "user_location"},
    {354, Type::Str, 50, "address_line1"},
    {405, Type::Str, 50, "address_line2"},
    {456, Type::Str, 50, "address_line3"},
    {507, Type::Str, 35, "user_handle"},
    {543, Type::Str, 80, "user_comment"},
    {628, Type::Str, 15, "data_phone"},
    {644, Type::Str, 15, "voice_phone"},
    {660, Type::Str, 5, "last_call_time"},
    {666, Type::Str, 8, "last_call_date"},
    {675, Type::Flags, 0, "user_attr1"},
    {676, Type::Flags, 0, "user_attr2"},
    {677, Type::Flags, 0, "user_flags_a"},
    {678, Type::Flags, 0, "user_flags_b"},
    {679, Type::Flags, 0, "user_flags_c"},
    {680, Type::Flags, 0, "user_flags_d"},
    {681, Type::I32, 0, "netmail_credit"},
    {689, Type::U16, 0, "msgs_posted"},
    {691, Type::U16, 0, "security_level"},
    {693, Type::I32, 0, "high_msg_read"},
    {697, Type::I32, 0, "times_called"},
    {701, Type::I32, 0, "upload_count"},
    {705, Type::I32, 0, "download_count"},
    {709, Type::I32, 0, "upload_kb"},
    {713, Type::I32, 0, "download_kb"},
    {721, Type::I16, 0, "minutes_used_today"},
    {723, Type::U16, 0, "screen_length"},
    {726, Type::U16, 0, "user_group"},
    {1128, Type::Str, 8, "first_call_date"},
    {1137, Type::Str, 8, "birth_date"},
    {1146, Type::Str, 8, "subscription_date"},
    {1156, Type::U8, 0, "language_number"},
    {1157, Type::U8, 0, "date_format"},
    {1158, Type::Str, 35, "forward_to"},
    {1194, Type::U16, 0, "msg_area"},
    {1196, Type::U16, 0, "file_area"},
    {1198, Type::Char, 0, "default_protocol"},
    {1199, Type::U16, 0, "file_group"},
    {1202, Type::U8, 0, "user_sex"},
    {1207, Type::U16, 0, "msg_group"},
    {1257, Type::U8, 0, "event_status"},
    {1258, Type::Str, 5, "event_start_time"},
    {1264, Type::U8, 0, "event_errorlevel"},
    {1293, Type::U16, 0, "time_left"},
    {1299, Type::I16, 0, "user_record"},
    {1303, Type::U16, 0, "page_count"},
    {1305, Type::U16, 0, "download_limit_kb"},
    {1307, Type::Str, 5, "time_of_creation"},
    {1317, Type::Bool, 0, "wants_chat"},
    {1971, Type::Bool, 0, "error_free_connect"},
    {1972, Type::Bool, 0, "sysop_next"},
    {1973, Type::Bool, 0, "emsi_session"},
    {2056, Type::Str, 40, "emsi_capabilities"},
    {2097, Type::Str, 40, "emsi_requests"},
    {2138, Type::Str, 40, "emsi_software"},
    {2263, Type::U8, 0, "status_line_page"},
    {2276, Type::Bool, 0, "rip_mode"},
};

// CONFIG.RA, the first 6331 bytes. Directory texts and the sysop's title
// are short strings whose width the door caps at 60 and 35.
inline constexpr std::size_t kConfigBytes = 6331;
inline const std::vector<FieldDef> kConfig = {
    {0, Type::Ver, 0, "config_version"},
    {595, Type::Str, 5, "page_start_sun"},
    {601, Type::Str, 5, "page_start_mon"},
    {607, Type::Str, 5, "page_start_tue"},
    {613, Type::Str, 5, "page_start_wed"},
    {619, Type::Str, 5, "page_start_thu"},
    {625, Type::Str, 5, "page_start_fri"},
    {631, Type::Str, 5, "page_start_sat"},
    {637, Type::Str, 5, "page_end_sun"},
    {643, Type::Str, 5, "page_end_mon"},
    {649, Type::Str, 5, "page_end_tue"},
    {655, Type::Str, 5, "page_end_wed"},
    {661, Type::Str, 5, "page_end_thu"},
    {667, Type::Str, 5, "page_end_fri"},
    {673, Type::Str, 5, "page_end_sat"},
    {812, Type::Str, 60, "display_files_dir"},
    {995, Type::Str, 60, "message_base_dir"},
    {1056, Type::Str, 60, "system_dir"},
    {1374, Type::Str, 35, "sysop_title"},
    {1410, Type::Str, 60, "log_file_name"},
    {1475, Type::Bool, 0, "direct_video"},
    {1476, Type::Bool, 0, "snow_check"},
    {1496, Type::Bool, 0, "text_dos_commands"},
    {1522, Type::U8, 0, "colour_1522"},
    {1524, Type::U8, 0, "status_colour_fg"},
    {1525, Type::U8, 0, "status_colour_bg"},
    {1527, Type::U8, 0, "colour_1527"},
    {1528, Type::U8, 0, "chat_colour_fg"},
    {1529, Type::U8, 0, "chat_colour_bg"},
    {1538, Type::Bool, 0, "multi_line"},
    {1543, Type::U8, 0, "colour_1543"},
    {1547, Type::Bool, 0, "brief_log_lines"},
    {1552, Type::Str, 60, "alt_f1_command"},
    {1613, Type::Str, 60, "alt_f2_command"},
    {1674, Type::Str, 60, "alt_f3_command"},
    {1735, Type::Str, 60, "alt_f4_command"},
    {1796, Type::Str, 60, "alt_f5_command"},
    {1857, Type::Str, 60, "alt_f6_command"},
    {1918, Type::Str, 60, "alt_f7_command"},
    {1979, Type::Str, 60, "alt_f8_command"},
    {2040, Type::Str, 60, "alt_f9_command"},
    {2101, Type::Str, 60, "alt_f10_command"},
    {2586, Type::U8, 0, "colour_2586"},
    {2822, Type::Str, 60, "external_chat_command"},
    {2953, Type::U8, 0, "colour_2953"},
    {3026, Type::Bool, 0, "shell_flag"},
    {3027, Type::Str, 60, "node_files_dir"},
};

// MODEM.RA, the first 1159 bytes.
inline constexpr std::size_t kModemBytes = 1159;
inline const std::vector<FieldDef> kModem = {
    {10, Type::Bool, 0, "send_break"},
    {843, Type::Str, 15, "error_free_suffix"},
};

// LIMITS.RA, records of 80 bytes.
inline constexpr std::size_t kLimitsBytes = 80;
inline const std::vector<FieldDef> kLimits = {
    {0, Type::U16, 0, "security"},
    {2, Type::U16, 0, "daily_time"},
    {4, Type::U16, 0, "dl_300"},
    {6, Type::U16, 0, "dl_1200"},
    {8, Type::U16, 0, "dl_2400"},
    {10, Type::U16, 0, "dl_4800"},
    {12, Type::U16, 0, "dl_7200"},
    {14, Type::U16, 0, "dl_9600"},
    {16, Type::U16, 0, "dl_12000"},
    {18, Type::U16, 0, "dl_14400"},
    {20, Type::U16, 0, "dl_16800"},
    {22, Type::U16, 0, "dl_19200"},
    {24, Type::U16, 0, "dl_other"},
    {26, Type::U16, 0, "dl_local"},
};

// USERON.BBS, records of 214 bytes.
inline constexpr std::size_t kUseronBytes = 214;
inline const std::vector<FieldDef> kUseron = {
    {0, Type::Str, 35, "name"},
    {36, Type::Str, 35, "handle"},
    {72, Type::U8, 0, "line_number"},
    {75, Type::Str, 25, "city"},
    {101, Type::U8, 0, "status"},
    {103, Type::Str, 10, "status_text"},
};

// LANGUAGE.RA, records of 466 bytes. The width of text_path is the door's
// cap of 60.
inline constexpr std::size_t kLanguageBytes = 466;
inline const std::vector<FieldDef> kLanguage = {
    {0, Type::Str, 20, "name"},
    {22, Type::Str, 60, "text_file"},
    {144, Type::Str, 60, "text_path"},
};

// The login menu file, records of 464 bytes.
inline constexpr std::size_t kMenuBytes = 464;
inline const std::vector<FieldDef> kMenu = {
    {0, Type::U8, 0, "item_type"},
    {131, Type::Str, 135, "display_text"},
    {267, Type::Str, 8, "hot_key"},
};

inline const FieldDef& FindField(const std::vector<FieldDef>& table, const std::string& name) {
  for (const auto& f : table)
    if (name == f.name) return f;
  throw std::logic_error("no field " + name);
}

// A record image being written or read, little-endian.
struct Image {
  std::vector<std::uint8_t> bytes;
  const std::vector<FieldDef>* table = nullptr;

  Image(std::size_t size, const std::vector<FieldDef>& t) : bytes(size, 0), table(&t) {}

  void PutNum(std::size_t off, std::size_t width, std::int64_t v) {
    const auto u = static_cast<std::uint64_t>(v);
    for (std::size_t k = 0; k < width; ++k) bytes.at(off + k) = static_cast<std::uint8_t>(u >> (8 * k));
  }
  void PutStr(std::size_t off, std::size_t max, const std::string& s) {
    if (s.size() > max) throw std::length_error("\"" + s + "\" is longer than " + std::to_string(max));
    bytes.at(off) = static_cast<std::uint8_t>(s.size());
    for (std::size_t k = 0; k < s.size(); ++k) bytes.at(off + 1 + k) = static_cast<std::uint8_t>(s[k]);
  }
  // Sets a named field of the table.
  void SetNum(const std::string& name, std::int64_t v) {
    const FieldDef& f = FindField(*table, name);
    if (f.type == Type::Str) throw std::logic_error(name + " is a text");
    PutNum(f.offset, Width(f), v);
  }
  void SetText(const std::string& name, const std::string& s) {
    const FieldDef& f = FindField(*table, name);
    if (f.type != Type::Str) throw std::logic_error(name + " is a number");
    try {
      PutStr(f.offset, f.max, s);
    } catch (const std::length_error&) {
      throw std::length_error(std::string(name) + " holds at most " + std::to_string(f.max) +
                              " characters: \"" + s + "\"");
    }
  }
  // Zero bytes over every named field (the rest keeps what it holds).
  void ClearFields() {
    for (const auto& f : *table)
      for (std::size_t k = 0; k < Width(f); ++k) bytes.at(f.offset + k) = 0;
  }
};

inline std::uint32_t GetNum(const std::vector<std::uint8_t>& b, std::size_t off, std::size_t width) {
  std::uint32_t v = 0;
  for (std::size_t k = 0; k < width; ++k) v |= static_cast<std::uint32_t>(b.at(off + k)) << (8 * k);
  return v;
}

// CP437 text in double quotes, readable on a UTF-8 terminal: letters and
// box characters as themselves, control bytes, 0x7F and 0xFF as \xNN, and
// a quote or backslash escaped.
inline std::string Readable(const std::string& cp437) {
  std::string out = "\"";
  for (unsigned char c : cp437) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F || c == 0xFF) {
      static const char hex[] = "0123456789ABCDEF";
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      AppendUtf8(out, Cp437ToUnicode(c));
    }
  }
  return out + "\"";
}

// Stored position word of a language text file for a file position P: the
// smallest W with W - (W div 256) = P (the reader subtracts the high byte).
inline std::uint16_t PositionWord(std::uint32_t position) {
  if (position > 0xFF00) throw std::length_error("language text file too large");
  for (std::uint32_t w = position; w <= 0xFFFF; ++w)
    if (w - (w >> 8) == position) return static_cast<std::uint16_t>(w);
  throw std::logic_error("no position word");
}

inline std::uint32_t PositionOf(std::uint16_t word) { return static_cast<std::uint16_t>(word - (word >> 8)); }

}  // namespace vorn::tools
