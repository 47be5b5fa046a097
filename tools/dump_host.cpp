// dump_host: prints a host file field by field, so that a sysop can see what
// the door read and what it wrote back.
//
// Each field is one line: its offset in the record, its name, its value.
// Texts are shown in double quotes, CP437 turned into readable characters,
// control bytes as \xNN. The offsets come from host_layout.h, never from the
// door's own record types.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "host_layout.h"

using namespace vorn::tools;

namespace {

// The type words have to agree with kKinds, which decides what --as accepts.
const char kUsage[] =
    "usage: dump_host FILE [--as TYPE]\n"
    "\n"
    "Prints a Remote Access host file field by field. The type is known from the\n"
    "file name, or given with --as:\n"
    "  exitinfo   EXITINFO.BBS      config    CONFIG.RA      modem     MODEM.RA\n"
    "  limits     LIMITS.RA         language  LANGUAGE.RA    ral       *.RAL\n"
    "  useron     USERON.BBS        dorinfo   DORINFO1.DEF   valdorin  VALDORIN.CFG\n"
    "  menu       a login menu file *.MNU\n"
    "\n"
    "Exit code 0, or 1 when the file cannot be read or its type is not known.\n";

// Ties the word for --as to the file name it is recognised by.
struct Kind {
  const char* as;
  const char* file_name;  // matched without regard to case; "*.EXT" by extension
};
// A new entry also needs a branch at the end of main; without one the program would print the path
// and nothing else.
const Kind kKinds[] = {
    {"exitinfo", "EXITINFO.BBS"}, {"config", "CONFIG.RA"},     {"modem", "MODEM.RA"},
    {"limits", "LIMITS.RA"},      {"language", "LANGUAGE.RA"}, {"ral", "*.RAL"},
    {"useron", "USERON.BBS"},     {"dorinfo", "DORINFO1.DEF"}, {"valdorin", "VALDORIN.CFG"},
    {"menu", "*.MNU"},
};

// toupper is undefined for negative values, so each character passes through unsigned char first.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Gives the --as word for a path, or an empty text when no name fits. Only the part after the last
// slash counts; without a slash, npos + 1 wraps to 0 and the whole path is used.
std::string KindFromName(const std::string& path) {
  const std::string base = Upper(path.substr(path.find_last_of('/') + 1));
  for (const auto& k : kKinds) {
    const std::string pattern = k.file_name;
    if (pattern[0] == '*') {
      const std::string ext = pattern.substr(1);
      // The name must be longer than the extension, so a file called just ".RAL" does not match.
      if (base.size() > ext.size() && base.compare(base.size() - ext.size(), ext.size(), ext) == 0)
        return k.as;
    } else if (base == pattern) {
      return k.as;
    }
  }
  // DORINFOn.DEF for any n.
  if (base.size() == 12 && base.compare(0, 7, "DORINFO") == 0 && base.compare(8, 4, ".DEF") == 0)
    return "dorinfo";
  return "";
}

// digits is a minimum width filled with zeros: 5 with two digits gives "0x05".
std::string Hex(std::uint32_t v, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%0*X", digits, v);
  return buf;
}

// Bit 0 comes first, so 0x0A is shown as "-X-X----", the reverse of the usual written order.
std::string Bits(std::uint8_t v) {
  std::string s;
  for (int b = 0; b < 8; ++b) s += (v >> b) & 1 ? 'X' : '-';
  return s;
}

// The value of one field as shown.
std::string Value(const std::vector<std::uint8_t>& b, const FieldDef& f) {
  // The offsets are used without a range check, so the buffer has to cover the whole record.
  // DumpImage and DumpRecords see to that by passing buffers of the full record size.
  switch (f.type) {
    case Type::U8: return std::to_string(b[f.offset]);
    case Type::Char:
      return std::to_string(b[f.offset]) + "  " + Readable(std::string(1, static_cast<char>(b[f.offset])));
    case Type::Flags:
      return std::to_string(b[f.offset]) + "  " + Hex(b[f.offset], 2) + "  bits 0..7 " + Bits(b[f.offset]);
    case Type::Bool: {
      const std::uint8_t v = b[f.offset];
      if (v == 0) return "false";
      // Any value but 0 is true; one other than 1 is shown with its byte, so that an odd value in
      // the file stays visible.
      return v == 1 ? "true" : "true (" + Hex(v, 2) + ")";
    }
    case Type::U16: return std::to_string(GetNum(b, f.offset, 2));
    case Type::Ver: {
      const std::uint32_t v = GetNum(b, f.offset, 2);
      char buf[32];
      // High byte in decimal, low byte in hexadecimal: 0x0211 appears as 2.11.
      std::snprintf(buf, sizeof buf, "0x%04X (%u.%02X)", v, v >> 8, v & 0xFF);
      return buf;
    }
    // The cast brings back the sign: 0xFFFF is shown as -1.
    case Type::I16: return std::to_string(static_cast<std::int16_t>(GetNum(b, f.offset, 2)));
    case Type::I32: return std::to_string(static_cast<std::int32_t>(GetNum(b, f.offset, 4)));
    case Type::Str: {
      const std::size_t stored = b[f.offset];
      // A length byte above the field's width would run into the fields behind it. With width 35
      // and length byte 40, 35 characters are shown and a note tells of the 40.
      const std::size_t len = std::min(stored, f.max);
      std::string text(reinterpret_cast<const char*>(&b[f.offset + 1]), len);
      std::string out = Readable(text);
      if (stored > f.max)
        out += "  (length byte " + std::to_string(stored) + " is above the width " +
               std::to_string(f.max) + ")";
      return out;
    }
  }
  return "";
}

// Prints in the order of the table. The offsets shown count from the start of the record, not of
// the file.
void PrintFields(const std::vector<std::uint8_t>& b, const std::vector<FieldDef>& table,
                 const std::string& indent = "") {
  for (const auto& f : table) {
    char head[64];
    std::snprintf(head, sizeof head, "%s%6zu  %-22s ", indent.c_str(), f.offset, f.name);
    std::cout << head << Value(b, f) << "\n";
  }
}

// A file that holds one fixed image (EXITINFO.BBS, CONFIG.RA, MODEM.RA): a
// shorter file is shown with its missing bytes as 0, a longer one only as
// far as the image reaches.
void DumpImage(const std::string& data, std::size_t size, const std::vector<FieldDef>& table,
               const char* what) {
  std::cout << what << ": " << data.size() << " bytes, image " << size << " bytes\n";
  if (data.size() < size)
    std::cout << "note: the file is shorter than the image; missing bytes are shown as 0\n";
  if (data.size() > size) std::cout << "note: bytes after " << size << " are not part of the image\n";
  // Starts as zeros at full image size, so fields beyond the end of a short file read as 0; the
  // copy below takes the smaller of the two sizes.
  std::vector<std::uint8_t> b(size, 0);
  std::copy_n(data.begin(), std::min(size, data.size()), b.begin());
  PrintFields(b, table);
}

// A file of fixed-size records, each shown as a block of fields.
void DumpRecords(const std::string& data, std::size_t size, const std::vector<FieldDef>& table,
                 const char* what) {
  // Whole records only: 650 bytes at 214 each make 3 records, and the 8 left over are reported at
  // the end.
  const std::size_t count = data.size() / size;
  std::cout << what << ": " << data.size() << " bytes, " << count << " records of " << size
            << " bytes\n";
  for (std::size_t r = 0; r < count; ++r) {
    std::cout << "record " << r << " (file offset " << r * size << ")\n";
    // Each record is copied into its own buffer, because the table's offsets count from the
    // record's start.
    std::vector<std::uint8_t> b(data.begin() + static_cast<std::ptrdiff_t>(r * size),
                                data.begin() + static_cast<std::ptrdiff_t>((r + 1) * size));
    PrintFields(b, table, "  ");
  }
  if (data.size() % size != 0)
    std::cout << "note: " << data.size() % size << " trailing bytes do not make a whole record\n";
}

// The login menu file: one line per record.
void DumpMenu(const std::string& data) {
  // Uses the kMenu table for the three fields shown and leaves the others out, to keep one record
  // on one line.
  const std::size_t count = data.size() / kMenuBytes;
  std::cout << "login menu: " << data.size() << " bytes, " << count << " records of " << kMenuBytes
            << " bytes\n";
  std::cout << "record  type  action  hot key (length, 8 characters)  display text\n";
  const FieldDef& type = FindField(kMenu, "item_type");
  const FieldDef& hot = FindField(kMenu, "hot_key");
  const FieldDef& text = FindField(kMenu, "display_text");
  for (std::size_t r = 0; r < count; ++r) {
    std::vector<std::uint8_t> b(data.begin() + static_cast<std::ptrdiff_t>(r * kMenuBytes),
                                data.begin() + static_cast<std::ptrdiff_t>((r + 1) * kMenuBytes));
    std::string hex;
    // Covers the length byte and all stored characters, also those behind the current length,
    // which a plain text value would hide.
    for (std::size_t k = 0; k < Width(hot); ++k) {
      char h[4];
      std::snprintf(h, sizeof h, "%02X", b[hot.offset + k]);
      hex += (k ? " " : "") + std::string(h);
    }
    char head[64];
    // Record 0 is the header, whatever its type byte says; among the others, a type above 4 is an
    // action.
    std::snprintf(head, sizeof head, "%6zu  %4u  %-6s  ", r, b[type.offset],
                  r == 0 ? "header" : b[type.offset] > 4 ? "yes" : "no");
    std::cout << head << hex << "     " << Value(b, text) << "\n";
  }
  if (data.size() % kMenuBytes != 0)
    std::cout << "note: " << data.size() % kMenuBytes << " trailing bytes do not make a whole record\n";
}

// The language text file: every text with its number, position, colour,
// length and characters as stored (trailing filler included).
void DumpLanguageText(const std::string& data) {
  auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(data[i]); };
  auto word = [&](std::size_t i) { return static_cast<std::uint16_t>(byte(i) | (byte(i + 1) << 8)); };
  // The count itself takes two bytes, so nothing can be read from less.
  if (data.size() < 2) {
    std::cout << "language text file: " << data.size() << " bytes, too short for the count\n";
    return;
  }
  const std::size_t count = word(0);
  std::cout << "language text file: " << data.size() << " bytes, " << count << " texts\n";
  std::cout << "number  position (stored)  colour  length  text\n";
  // Texts are numbered from 1, and word n sits at bytes 2 * n and 2 * n + 1 behind the count.
  for (std::size_t n = 1; n <= count; ++n) {
    char head[96];
    // Both bytes of the position word must lie in the file. The loop goes on after a missing one,
    // so each number the count promises gets its line.
    if (2 * n + 1 >= data.size()) {
      std::snprintf(head, sizeof head, "%6zu  position word beyond the end of the file", n);
      std::cout << head << "\n";
      continue;
    }
    const std::uint16_t w = word(2 * n);
    const std::uint32_t pos = PositionOf(w);
    // The end of the file serves as the end of the last text, and also when the next position word
    // is not there.
    std::uint32_t end = static_cast<std::uint32_t>(data.size());
    if (n < count && 2 * n + 3 < data.size()) end = PositionOf(word(2 * n + 2));
    // The cast keeps the length modulo 256, as the length fits one byte. Positions 1308 and 1319
    // give 10; two equal positions give 255.
    const std::size_t len = static_cast<std::uint8_t>(end - pos - 1);
    // This must come before substr, which throws when its start is past the end. A position on the
    // last byte passes and gives an empty text.
    if (pos >= data.size()) {
      std::snprintf(head, sizeof head, "%6zu  %8u (%s)  beyond the end of the file", n, pos,
                    Hex(w, 4).c_str());
      std::cout << head << "\n";
      continue;
    }
    const std::string text = data.substr(pos + 1, len);
    std::snprintf(head, sizeof head, "%6zu  %8u (%s)  %6u  %6zu  ", n, pos, Hex(w, 4).c_str(),
                  byte(pos), len);
    std::cout << head << Readable(text);
    // substr stops at the end of the file, so a shorter result than asked for means the text was
    // cut.
    if (text.size() < len) std::cout << "  (cut by the end of the file)";
    std::cout << "\n";
  }
}

// Splits at CR LF, at a lone LF and at a lone CR, and stops at the 0x1A byte. "a\rb\r\nc" gives
// the lines a, b and c.
std::vector<std::string> Lines(const std::string& data) {
  std::vector<std::string> lines;
  std::string line;
  // Remembers a CR whose line is not stored yet; the next character tells whether it was half of a
  // CR LF pair or an end by itself.
  bool cr = false;
  for (char c : data) {
    if (c == '\x1A') break;  // end of a DOS text
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
      cr = false;
      continue;
    }
    if (cr) {  // a lone CR ends a line too
      lines.push_back(line);
      line.clear();
    }
    cr = c == '\r';
    if (!cr) line += c;
  }
  // A pending CR finishes its line even when that is empty, whereas a text that ended in LF adds
  // nothing more.
  if (cr || !line.empty()) lines.push_back(line);
  return lines;
}

void PrintLine(std::size_t n, const char* name, const std::string& text, const std::string& extra) {
  char head[64];
  std::snprintf(head, sizeof head, "line %2zu  %-18s ", n, name);
  std::cout << head << Readable(text) << extra << "\n";
}

// Names the lines by position alone. Lines past the thirteenth are still printed, as "extra", and
// missing ones simply do not appear.
void DumpDorInfo(const std::string& data) {
  static const char* const kNames[] = {
      "bbs_name",  "sysop_first_name", "sysop_last_name", "com_port",  "baud_rate",
      "networked", "user_first_name",  "user_last_name",  "location",  "graphics",
      "security",  "time_left",        "fossil",
  };
  const auto lines = Lines(data);
  std::cout << "door information file: " << lines.size() << " lines\n";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string extra;
    if (i == 3) {
      // The door takes the port from the fourth character of this line.
      extra = lines[i].size() >= 4
                  ? "  -> port " + std::to_string(static_cast<unsigned char>(lines[i][3]) - '0')
                  : "  -> no port (shorter than 4 characters)";
    }
    PrintLine(i + 1, i < 13 ? kNames[i] : "extra", lines[i], extra);
  }
}

// A number line of VALDORIN.CFG as the customiser converts it: leading
// blanks skipped, then a signed decimal or "$" and hexadecimal digits making
// up the whole rest of the line; anything else is 0. Kept as 16 bits.
std::int16_t ConfigNumber(const std::string& line) {
  std::size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  const std::string t = line.substr(i);
  if (t.empty()) return 0;
  long long v = 0;
  if (t[0] == '$') {
    // A "$" with no digits behind it is no number.
    if (t.size() == 1) return 0;
    for (std::size_t k = 1; k < t.size(); ++k) {
      if (!std::isxdigit(static_cast<unsigned char>(t[k]))) return 0;
      // Masking at each step keeps v from overflowing on a long line and does not touch the low 16
      // bits, which are all that is returned.
      v = (v * 16 + std::stoi(std::string(1, t[k]), nullptr, 16)) & 0xFFFFFFFF;
    }
  } else {
    std::size_t k = 0;
    bool neg = false;
    if (t[0] == '+' || t[0] == '-') {
      neg = t[0] == '-';
      k = 1;
    }
    // A sign alone is no number either.
    if (k == t.size()) return 0;
    for (; k < t.size(); ++k) {
      if (!std::isdigit(static_cast<unsigned char>(t[k]))) return 0;
      v = (v * 10 + (t[k] - '0')) & 0xFFFFFFFF;
    }
    if (neg) v = -v;
  }
  // Keeps the low 16 bits as a signed number: 70000 becomes 4464, 40000 becomes -25536 and "$FFFF"
  // becomes -1.
  return static_cast<std::int16_t>(v & 0xFFFF);
}

void DumpValdorinCfg(const std::string& data) {
  static const char* const kNames[] = {"menu_file_name", "bar_column",  "bar_row",
                                       "hilite_colour",  "text_colour", "bar_colour"};
  const auto lines = Lines(data);
  std::cout << "customiser configuration: " << lines.size() << " lines\n";
  // Runs over the six expected lines, not the ones present, so a short file shows what is missing.
  for (std::size_t i = 0; i < 6; ++i) {
    const std::string text = i < lines.size() ? lines[i] : "";
    std::string extra = i < lines.size() ? "" : "  (missing)";
    // The first line is a file name and is not converted. A missing number line converts as an
    // empty one, to 0, and keeps its "(missing)" mark.
    if (i > 0) extra = "  -> " + std::to_string(ConfigNumber(text)) + extra;
    PrintLine(i + 1, kNames[i], text, extra);
  }
  if (lines.size() > 6) std::cout << "note: " << lines.size() - 6 << " lines after the sixth are not used\n";
}

}  // namespace

// Works in stages: options, type, then file. Errors go to standard error with code 1 before
// anything is printed on standard output, so output there means the file was read.
int main(int argc, char** argv) {
  std::string path, as;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Ends at once with code 0, even if other arguments stand after it.
    if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (a == "--as") {
      if (i + 1 >= argc) {
        std::cerr << "dump_host: --as needs a type (see --help)\n";
        return 1;
      }
      as = argv[++i];
    } else if (path.empty()) {
      path = a;
    } else {
      std::cerr << "dump_host: one file at a time (see --help)\n";
      return 1;
    }
  }
  if (path.empty()) {
    std::cerr << kUsage;
    return 1;
  }
  // A type given with --as goes before the file name, so a renamed file can still be shown.
  std::string kind = as.empty() ? KindFromName(path) : as;
  if (kind.empty()) {
    std::cerr << "dump_host: cannot tell the type of " << path << " from its name; name it with --as TYPE"
              << " (see --help)\n";
    return 1;
  }
  // Needed for --as, which takes any word; it has to match kKinds exactly, in lower case.
  bool known = false;
  for (const auto& k : kKinds) known = known || kind == k.as;
  if (!known) {
    std::cerr << "dump_host: unknown type \"" << kind << "\" (see --help)\n";
    return 1;
  }
  // With an error code, is_directory returns false for a missing path instead of throwing, and the
  // open below reports it.
  std::error_code ec;
  // On Linux a directory can be opened as a stream and fails only on reading, so it is turned away
  // here with a clearer message.
  if (std::filesystem::is_directory(path, ec)) {
    std::cerr << "dump_host: " << path << " is a directory\n";
    return 1;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << "dump_host: cannot open " << path << "\n";
    return 1;
  }
  // The extra parentheses around the first iterator keep the line from being taken for a function
  // declaration. The file was opened as binary, so CR, LF and 0x1A arrive as stored.
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    std::cerr << "dump_host: cannot read " << path << "\n";
    return 1;
  }
  std::cout << path << "\n";
  if (kind == "exitinfo") DumpImage(data, kExitInfoBytes, kExitInfo, "door information record");
  else if (kind == "config") DumpImage(data, kConfigBytes, kConfig, "system configuration");
  else if (kind == "modem") DumpImage(data, kModemBytes, kModem, "modem configuration");
  else if (kind == "limits") DumpRecords(data, kLimitsBytes, kLimits, "limits");
  else if (kind == "language") DumpRecords(data, kLanguageBytes, kLanguage, "languages");
  else if (kind == "useron") DumpRecords(data, kUseronBytes, kUseron, "callers online");
  else if (kind == "ral") DumpLanguageText(data);
  else if (kind == "menu") DumpMenu(data);
  else if (kind == "dorinfo") DumpDorInfo(data);
  else if (kind == "valdorin") DumpValdorinCfg(data);
  return 0;
}
