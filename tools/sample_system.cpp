// sample_system: writes a complete sample Remote Access host system into a
// directory, with one caller online, so that the door can be started on it.
//
// Layout of DIR (paths are stored in the host files as absolute native
// paths, so DIR must be short enough for the 60-character fields):
//
//   DIR/RA/               system directory (RA=DIR/RA): CONFIG.RA, MODEM.RA,
//                         LIMITS.RA, LANGUAGE.RA, USERON.BBS, the log file;
//                         single-line: also EXITINFO.BBS and DORINFO1.DEF
//   DIR/RA/NODE<n>/       multi-line: this node's EXITINFO.BBS and
//                         DORINFO1.DEF; the door is started here
//   DIR/RA/SEMA/          per-node files of all nodes (CONFIG.RA node files
//                         directory: activity texts, node messages)
//   DIR/RA/TEXT/          display files
//   DIR/RA/LANG/          ENGLISH.RAL, the language text file, and TEXT/,
//                         the language's own display files
//   DIR/RA/MSGBASE/       message base directory (left empty)
//   DIR/door/             VALDORIN.CFG and valdorin.ans; the door program
//                         goes here, as it looks for VALDORIN.CFG in its own
//                         directory
//   DIR/menus/LOGIN.MNU   the login menu file the door rewrites
//
// With --lower-case every name the host writes is in lower case (DIR/ra/,
// DIR/ra/node<n>/exitinfo.bbs, DIR/ra/config.ra, ...), as the Remote Access
// work-alikes on Linux keep their files.
//
// The offsets come from the tables of host_layout.h, never from the door's
// own record types.

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "host_layout.h"

namespace fs = std::filesystem;
using namespace vorn::tools;

namespace {

// Settings from the command line; the defaults describe a local call on node 1 of a single-line
// host. An empty dir means none was given, which ParseOptions refuses, and an empty door means
// that no program is copied.
struct Options {
  std::string dir;
  bool remote = false;
  int node = 1;
  bool multi_line = false;
  bool lower_case = false;
  std::string user = "Jane Caller";
  unsigned seed = 1995;
  std::string door;  // program to copy into DIR/door
};

// The limit of 40 characters follows from the longest name stored in a 60-character field:
// /RA/LANG/ENGLISH.RAL takes 20, which leaves 40 for DIR. Recount it when a directory or file name
// gets longer; MakePaths does the actual check.
const char kUsage[] =
    "usage: sample_system DIR [--remote] [--node N] [--multi-line] [--lower-case]\n"
    "                         [--user NAME] [--seed N] [--door PROGRAM]\n"
    "\n"
    "Writes a sample Remote Access 2.x host system with one caller online into DIR.\n"
    "\n"
    "  --remote       a remote call at 33600 bps on COM1 (default: a local call,\n"
    "                 baud rate 0, COM0)\n"
    "  --node N       this caller's node, 1..255 (default 1)\n"
    "  --multi-line   the host runs several lines: EXITINFO.BBS and DORINFO1.DEF\n"
    "                 go to DIR/RA/NODE<n>, where the door is started\n"
    "  --lower-case   every directory and file the host writes is named in lower\n"
    "                 case (DIR/ra/node<n>/exitinfo.bbs, DIR/ra/config.ra, ...), as\n"
    "                 the Remote Access work-alikes on Linux write them\n"
    "  --user NAME    the caller's name (default \"Jane Caller\", at most 35 characters)\n"
    "  --seed N       seed of the bytes the host keeps for itself (default 1995)\n"
    "  --door PROGRAM copy the door program into DIR/door/\n"
    "\n"
    "Layout of DIR:\n"
    "  DIR/RA/              system files (CONFIG.RA, MODEM.RA, LIMITS.RA, LANGUAGE.RA,\n"
    "                       USERON.BBS, the log); single-line: EXITINFO.BBS, DORINFO1.DEF\n"
    "  DIR/RA/NODE<n>/      multi-line: this node's EXITINFO.BBS and DORINFO1.DEF\n"
    "  DIR/RA/SEMA/         per-node files (activity texts, node messages)\n"
    "  DIR/RA/TEXT/         display files\n"
    "  DIR/RA/LANG/         ENGLISH.RAL (language texts) and TEXT/ (its display files)\n"
    "  DIR/RA/MSGBASE/      message base directory\n"
    "  DIR/door/            VALDORIN.CFG, valdorin.ans and the door program\n"
    "  DIR/menus/LOGIN.MNU  the login menu file\n"
    "\n"
    "Paths inside the host files are absolute, so DIR must be short (at most\n"
    "40 characters as an absolute path).\n";

// Ends the program with status 1 through std::exit, which doesn't unwind the callers, so their
// local objects are not destroyed. Being noreturn, it lets a caller carry on after the test as if
// the condition held.
[[noreturn]] void Fail(const std::string& message) {
  std::cerr << "sample_system: " << message << "\n";
  std::exit(1);
}

// Accepts text only if strtol consumes it to the end and the value lies in lo..hi, so "12x" fails.
// The test for empty text is needed because strtol stops at once there and *end is already the
// terminator. errno is cleared first because strtol sets it on overflow but doesn't reset it on
// success. out changes only on success.
bool ParseInt(const std::string& text, long lo, long hi, long& out) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno != 0 || v < lo || v > hi) return false;
  out = v;
  return true;
}

Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the next argument as the option's value and moves i onto it, so the loop doesn't read
    // it again as an option. With "--node 3 DIR", i goes from --node to 3 and the loop goes on at
    // DIR. A value that starts with a dash is taken as it stands.
    auto value = [&](const char* what) -> std::string {
      if (i + 1 >= argc) Fail(a + " needs " + what);
      return argv[++i];
    };
    long n = 0;
    if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      std::exit(0);
    } else if (a == "--remote") {
      o.remote = true;
    } else if (a == "--multi-line") {
      o.multi_line = true;
    } else if (a == "--lower-case") {
      o.lower_case = true;
    } else if (a == "--node") {
      // The upper bound is the largest number the one-byte line_number field of USERON.BBS can
      // hold.
      if (!ParseInt(value("a number"), 1, 255, n)) Fail("--node takes a number from 1 to 255");
      o.node = static_cast<int>(n);
    } else if (a == "--user") {
      o.user = value("a name");
      // 35 is the width of the name fields in both EXITINFO.BBS and USERON.BBS. The size is
      // counted in bytes, so a letter that takes two bytes in UTF-8 counts twice.
      if (o.user.empty() || o.user.size() > 35) Fail("--user takes a name of 1 to 35 characters");
    } else if (a == "--seed") {
      // The range stays within 31 bits, so the cast to unsigned below keeps the value.
      if (!ParseInt(value("a number"), 0, 0x7FFFFFFF, n)) Fail("--seed takes a number");
      o.seed = static_cast<unsigned>(n);
    } else if (a == "--door") {
      o.door = value("a program");
    } else if (!a.empty() && a[0] == '-') {
      // This test stands before the directory case so that a mistyped option isn't taken for DIR.
      // A directory whose name starts with a dash has to be given as ./-name.
      Fail("unknown option " + a + " (see --help)");
    } else if (o.dir.empty()) {
      o.dir = a;
    } else {
      Fail("only one directory, please (see --help)");
    }
  }
  // Without a directory the usage text goes to standard error with status 1, while --help prints
  // the same text to standard output with status 0.
  if (o.dir.empty()) {
    std::cerr << kUsage;
    std::exit(1);
  }
  return o;
}

// Replaces the whole file. Binary mode keeps the bytes as given, and the stream is tested only
// after close, so that one test catches a failed open, a failed write and a failed final flush.
// The directory must already exist, which MakePaths sees to.
void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) Fail("cannot write " + path.string());
}

// The string serves as a plain byte container here: zero bytes are kept, since its length is held
// apart from its contents.
std::string Bytes(const std::vector<std::uint8_t>& v) { return std::string(v.begin(), v.end()); }

// Joins the record images with no header or separator between them, so record k starts at k times
// the record size. The order of the vector is the order in the file.
std::string Bytes(const std::vector<Image>& records) {
  std::string out;
  for (const auto& r : records) out += Bytes(r.bytes);
  return out;
}

// Random bytes over a whole image, then zero over the named fields: what the
// host keeps for itself is there, and every named field starts empty.
void FillKept(Image& image, std::mt19937& rng) {
  // Each byte takes one draw from the generator and keeps its low 8 bits, so the same seed and the
  // same order of calls give the same bytes.
  for (auto& b : image.bytes) b = static_cast<std::uint8_t>(rng());
  // This has to follow the random fill. SetText writes only a length byte and the characters, so
  // without the zeros a short text would be followed by random bytes up to the end of its field.
  // Callers must set their fields after FillKept, or this would wipe them.
  image.ClearFields();
}

// Every line gets CR LF, the last one included; an empty string still yields a line of its own, so
// the lines after it keep their places.
std::string DosLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

// The name is split at its first space: "Mary Ann Smith" gives "Mary" and, from LastName, "Ann
// Smith". Without a space find returns npos, so the whole name is the first name and the last name
// is empty.
std::string FirstName(const std::string& name) { return name.substr(0, name.find(' ')); }
std::string LastName(const std::string& name) {
  const auto sp = name.find(' ');
  return sp == std::string::npos ? std::string() : name.substr(sp + 1);
}

// Absolute paths without a trailing slash, filled once by MakePaths. Name returns its result with
// a leading slash, so paths are built by plain joining. exitinfo_dir equals node on a multi-line
// host and ra otherwise.
struct Paths {
  std::string root, ra, node, sema, text, lang, lang_text, msgbase, door, menus;
  std::string menu_file, ral_file, exitinfo_dir;
  bool lower_case = false;
  // "/NAME" under a directory: the name as Remote Access writes it, or in
  // lower case throughout.
  std::string Name(std::string name) const {
    // Works only on the one name passed in, so the case of the user's own DIR is left alone. The
    // cast to unsigned char is needed because tolower is undefined for negative values other than
    // EOF.
    if (lower_case) {
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return "/" + name;
  }
};

// Directory form for the host files: a native directory ends in "/".
std::string DirForm(const std::string& p) { return p.back() == '/' ? p : p + "/"; }

// --- CONFIG.RA, MODEM.RA, LIMITS.RA ------------------------------------------

// The log of the system directory; with several lines each node keeps its
// own, *N standing for the node number.
std::string LogName(const Paths& p, const Options& o) {
  // The split after three characters relies on the name starting with a slash and two letters:
  // "/RA" + "*N" + ".LOG" gives "/RA*N.LOG". Adding *N after Name has run is what keeps the N a
  // capital with --lower-case.
  const std::string name = p.Name("RA.LOG");  // "/RA.LOG" or "/ra.log"
  // The macro keeps its capital in either case: the door expands *N.
  return o.multi_line ? name.substr(0, 3) + "*N" + name.substr(3) : name;
}

// The image starts as zeros and gets no random fill, so whatever isn't set here, such as the Alt-F
// key commands, reads as zero or as an empty text.
void WriteConfig(const Paths& p, const Options& o) {
  Image c(kConfigBytes, kConfig);
  c.SetNum("config_version", 0x0202);
  const char* days[] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
  // The field names are built from a prefix and the day, so the strings in days must match the
  // endings used in kConfig. A name that isn't in the table makes FindField throw, and main turns
  // that into an error message.
  for (int d = 0; d < 7; ++d) {
    const bool weekend = d == 0 || d == 6;
    c.SetText(std::string("page_start_") + days[d], weekend ? "10:00" : "08:00");
    c.SetText(std::string("page_end_") + days[d], weekend ? "23:30" : "22:00");
  }
  // Directories are stored with a trailing slash, while the log below is a file path and gets
  // none.
  c.SetText("display_files_dir", DirForm(p.text));
  c.SetText("message_base_dir", DirForm(p.msgbase));
  c.SetText("system_dir", DirForm(p.ra));
  c.SetText("sysop_title", "Sysop of the Sample BBS");
  // MakePaths has already measured this same joined path against the 60 characters of the field,
  // so a change to LogName affects both places.
  c.SetText("log_file_name", p.ra + LogName(p, o));
  c.SetNum("direct_video", 1);
  c.SetNum("snow_check", 0);
  c.SetNum("text_dos_commands", 0);
  c.SetNum("colour_1522", 7);
  c.SetNum("status_colour_fg", 15);
  c.SetNum("status_colour_bg", 1);
  c.SetNum("colour_1527", 15);
  c.SetNum("chat_colour_fg", 14);
  c.SetNum("chat_colour_bg", 4);
  c.SetNum("multi_line", o.multi_line ? 1 : 0);
  c.SetNum("colour_1543", 15);
  c.SetNum("brief_log_lines", 0);
  c.SetNum("colour_2586", 15);
  c.SetNum("colour_2953", 15);
  c.SetNum("shell_flag", 0);
  c.SetText("node_files_dir", DirForm(p.sema));
  WriteFile(p.ra + p.Name("CONFIG.RA"), Bytes(c.bytes));
}

// Only the two fields known to kModem are set; the rest of the 1159 bytes stays zero.
void WriteModem(const Paths& p) {
  Image m(kModemBytes, kModem);
  m.SetNum("send_break", 1);
  m.SetText("error_free_suffix", "/ARQ");
  WriteFile(p.ra + p.Name("MODEM.RA"), Bytes(m.bytes));
}

struct LimitLevel {
  int security, daily_time, scale;  // download limits: scale times the base
};
// One LIMITS.RA record per entry, in rising order of security. A scale of 0 makes all download
// limits of that level 0. WriteExitInfo refers to the entry for security 100 by its index 3, so
// inserting a level before it means changing that index too.
const LimitLevel kLevels[] = {
    {5, 15, 0}, {10, 30, 1}, {50, 60, 2}, {100, 90, 4}, {32000, 1440, 50},
};
const char* const kSpeedFields[] = {"dl_300",   "dl_1200",  "dl_2400",  "dl_4800",
                                    "dl_7200",  "dl_9600",  "dl_12000", "dl_14400",
                                    "dl_16800", "dl_19200", "dl_other", "dl_local"};
// Runs parallel to kSpeedFields: the same index means the same speed. For security 50, with scale
// 2, dl_9600 becomes 320 * 2 = 640. A new speed needs an entry in both arrays and a higher loop
// bound in WriteLimits.
const int kSpeedBase[] = {10, 40, 80, 160, 240, 320, 400, 480, 560, 640, 1024, 2048};

// Index 10 is dl_other and 11 is dl_local. A remote call at 33600 bps has no field of its own, as
// the named speeds end at 19200, so it falls under dl_other. At scale 4 this gives 4096 for a
// remote call and 8192 for a local one.
int DownloadLimit(const LimitLevel& level, bool remote) {
  return kSpeedBase[remote ? 10 : 11] * level.scale;
}

void WriteLimits(const Paths& p) {
  std::vector<Image> records;
  for (const auto& level : kLevels) {
    Image r(kLimitsBytes, kLimits);
    r.SetNum("security", level.security);
    r.SetNum("daily_time", level.daily_time);
    for (int s = 0; s < 12; ++s) r.SetNum(kSpeedFields[s], kSpeedBase[s] * level.scale);
    records.push_back(r);
  }
  WriteFile(p.ra + p.Name("LIMITS.RA"), Bytes(records));
}

// --- LANGUAGE.RA and its language text file ----------------------------------

struct Text {
  // A text given without a colour gets colour byte 0, and one without filler ends at its last
  // character.
  Text(int n, std::string t, std::uint8_t c = 0, std::string f = {})
      : number(n), text(std::move(t)), colour(c), filler(std::move(f)) {}
  int number;
  std::string text;
  std::uint8_t colour;
  std::string filler;  // trailing 0x00 / 0xFF bytes
};

// The entries need not be consecutive, as LanguageTextFile fills the gaps, but the highest number
// sets the size of the position table. Numbers should be unique: of two entries with the same
// number only the later one is written.
std::vector<Text> LanguageTexts() {
  const std::string ff = "\xFF";
  // Built by count, because a string made from the literal "\0" would stop at the terminator and
  // be empty.
  const std::string nul(1, '\0');
  std::vector<Text> t = {
      {1, "Y Yes", 15, ff},
      {2, "N No", 15, ff},
      {37, "Sorry, but your access to this system has been suspended by the sysop.", 12},
      {40, "minutes"},
      {64, "Sorry, daily time limit exceeded -- call back tomorrow.", 12},
      {65, "WARNING -- Time remaining:", 12},
      {66, "* User Inactivity Timeout, Disconnecting *", 12},
      {67, "You are about to be disconnected for inactivity!", 14},
      {68, "YN= Continue? [Yes/no/=]", 14, ff},
      {69, "Sysop breaking in for a chat:", 11},
      {71, "Sysop chat mode ended", 11},
      {72, "The sysop has shelled to DOS, please wait...", 10},
      {73, "The sysop is back from DOS, thank you for waiting.", 10},
      {98, "Choose a user (enter the line number): "},
      {99, "Sorry, there isn't anyone on that line"},
      {100, "doesn't wish to be disturbed."},
      {102, "Message to"},
      {104, "Aborted.", 0, nul + nul},
      {105, "Processing..."},
      {106, "Message sent"},
      {117, "ON "},
      {118, "OFF"},
      {168, "Callers On-Line to", 14},
      {169, "Name" + std::string(25, ' ') + "Line   BaudRate   Status     Location", 10},
      {170, "Browsing"},
      {171, "File Xfer"},
      {172, "Messages"},
      {173, "Door"},
      {174, "Sysop Chat"},
      {175, "Quest'naire"},
      {251, "Sunday"},
      {252, "Monday"},
      {253, "Tuesday"},
      {254, "Wednesday"},
      {255, "Thursday"},
      {256, "Friday"},
      {257, "Saturday"},
      {258, "Press (Enter) to continue:", 14, ff + nul},
      {272, "There is no message text!"},
      {273, "Delete starting at line #"},
      {274, "Delete ending   at line #"},
      {275, "Enter line # to edit"},
      {276, "Maximum length exceeded!"},
      {283, "Begin your message now. Words are wrapped automaticaly."},
      {284, "Maximum of"},
      {285, "lines"},
      {286, "characters per line"},
      {287, "Functions available:"},
      {288, "lines in text"},
      {289, "D Delete", 15, ff},
      {290, "E Edit line", 15, ff},
      {291, "R Replace", 15, ff},
      {292, "I Insert", 15, ff},
      {293, "H Help", 15, ff},
      {294, "C Continue", 15, ff},
      {295, "L List text", 15, ff},
      {296, "S Save", 15, ff},
      {297, "Q Quit", 15, ff},
      {298, "Select:"},
      {299, "Are you sure"},
      {301, "Saving message to disk ..."},
      {302, "Subject :"},
      {303, "Enter the name to use :"},
      {304, "Verifying user ..."},
      {305, "You can't use another user's name!"},
      {306, "You can't use that name, try another"},
      {307, "To      :"},
      {322, "From    :"},
      {332, "Private"},
      {384, "Jan"}, {385, "Feb"}, {386, "Mar"}, {387, "Apr"}, {388, "May"}, {389, "Jun"},
      {390, "Jul"}, {391, "Aug"}, {392, "Sep"}, {393, "Oct"}, {394, "Nov"}, {395, "Dec"},
      {473, "Please wait, the sysop is running a program for you..."},
      {477, "DD-MM-YY"},
      {478, "MM-DD-YY"},
      {479, "YY-MM-DD"},
      {480, "DD-Mmm-YY"},
      {489, "Nobody"},
      {651, "Unknown"},
      {652, "Male"},
      {653, "Female"},
  };
  return t;
}

// The language text file: the count N, N stored position words, then each
// text as its colour byte and its characters, in number order; numbers
// without a text take only their colour byte (0).
std::string LanguageTextFile(const std::vector<Text>& texts) {
  int count = 0;
  // The count is the highest number in use, not the number of texts, because the position table is
  // indexed by text number.
  for (const auto& t : texts) count = std::max(count, t.number);
  std::map<int, const Text*> by_number;
  // The map holds pointers into texts, which stay valid because the vector isn't changed during
  // the call.
  for (const auto& t : texts) by_number[t.number] = &t;
  std::string body;
  std::vector<std::uint32_t> positions;
  // File position of the first text: 2 bytes for the count and 2 for each position word. With 653
  // as the highest number this is 2 + 2 * 653 = 1308.
  const std::uint32_t start = 2 + 2 * static_cast<std::uint32_t>(count);
  for (int n = 1; n <= count; ++n) {
    // Taken before anything is appended, so the position is that of the colour byte. Text 1 stands
    // at 1308; its colour byte, "Y Yes" and one filler byte make 7 bytes, so text 2 stands at
    // 1315.
    positions.push_back(start + static_cast<std::uint32_t>(body.size()));
    auto it = by_number.find(n);
    if (it == by_number.end()) {
      // The single byte keeps the positions rising, so a number without a text still has a place
      // of its own.
      body += '\0';
      continue;
    }
    const std::string chars = it->second->text + it->second->filler;
    // The filler counts towards the 255 bytes, the colour byte doesn't.
    if (chars.size() > 255) Fail("language text " + std::to_string(n) + " is too long");
    body += static_cast<char>(it->second->colour);
    body += chars;
  }
  std::string out;
  // Writes the low byte first, whatever the byte order of the machine.
  auto put16 = [&](std::uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
  };
  put16(static_cast<std::uint32_t>(count));
  // For position 1308 the stored word is 1313, since 1313 div 256 is 5 and 1313 - 5 = 1308.
  // PositionWord throws for a position above 0xFF00, so a text file grown too large ends in an
  // error instead of a wrong word.
  for (auto pos : positions) put16(PositionWord(pos));
  return out + body;
}

void WriteLanguage(const Paths& p) {
  Image r(kLanguageBytes, kLanguage);
  r.SetText("name", "English");
  // The record must name the very file written below, so both use ral_file.
  r.SetText("text_file", p.ral_file);
  r.SetText("text_path", DirForm(p.lang_text));
  WriteFile(p.ra + p.Name("LANGUAGE.RA"), Bytes(r.bytes));
  WriteFile(p.ral_file, LanguageTextFile(LanguageTexts()));
}

// --- The caller: EXITINFO.BBS, DORINFO1.DEF, USERON.BBS ----------------------

void WriteExitInfo(const Paths& p, const Options& o, std::mt19937& rng) {
  Image e(kExitInfoBytes, kExitInfo);
  // Has to come before the first field is set, as it overwrites the whole image. Named fields that
  // aren't set afterwards, such as the three emsi texts, stay empty.
  FillKept(e, rng);
  e.SetNum("baud_rate", o.remote ? 33600 : 0);
  e.SetNum("total_system_calls", 48213);
  e.SetText("last_caller_name", "Sam Previous");
  e.SetText("user_name", o.user);
  e.SetText("user_location", "Springfield, OR");
  e.SetText("address_line1", "12 Harbour Road");
  e.SetText("address_line2", "Springfield");
  e.SetText("address_line3", "Oregon 97477");
  e.SetText("user_handle", "Janey");
  e.SetText("user_comment", "Runs the Tuesday trivia night");
  e.SetText("data_phone", "541-555-0142");
  e.SetText("voice_phone", "541-555-0199");
  e.SetText("last_call_time", "21:14");
  e.SetText("last_call_date", "12-19-26");
  e.SetNum("user_attr1", 0x08);  // ANSI
  e.SetNum("user_attr2", 0x00);
  e.SetNum("user_flags_a", 0x05);
  e.SetNum("user_flags_b", 0x80);
  e.SetNum("user_flags_c", 0x00);
  e.SetNum("user_flags_d", 0x21);
  e.SetNum("netmail_credit", 0);
  e.SetNum("msgs_posted", 318);
  e.SetNum("security_level", 100);
  e.SetNum("high_msg_read", 20417);
  e.SetNum("times_called", 742);
  e.SetNum("upload_count", 57);
  e.SetNum("download_count", 263);
  e.SetNum("upload_kb", 18230);
  e.SetNum("download_kb", 90112);
  e.SetNum("minutes_used_today", 12);
  e.SetNum("screen_length", 24);
  e.SetNum("user_group", 1);
  e.SetText("first_call_date", "03-07-95");
  e.SetText("birth_date", "11-23-70");
  e.SetText("subscription_date", "01-01-27");
  e.SetNum("language_number", 1);
  e.SetNum("date_format", 2);
  e.SetText("forward_to", "");
  e.SetNum("msg_area", 3);
  e.SetNum("file_area", 7);
  // A Char field is one byte and counts as a number, so the letter goes in through SetNum; SetText
  // would throw.
  e.SetNum("default_protocol", 'Z');
  e.SetNum("file_group", 1);
  e.SetNum("user_sex", 2);
  e.SetNum("msg_group", 1);
  e.SetNum("event_status", 1);
  e.SetText("event_start_time", "04:00");
  e.SetNum("event_errorlevel", 99);
  e.SetNum("time_left", 60);
  e.SetNum("user_record", 17);
  e.SetNum("page_count", 0);
  // kLevels[3] is the level with security 100, the security_level set above, so the limit agrees
  // with the record that WriteLimits writes for it.
  e.SetNum("download_limit_kb", DownloadLimit(kLevels[3], o.remote));
  e.SetText("time_of_creation", "21:58");
  e.SetNum("wants_chat", 0);
  e.SetNum("error_free_connect", o.remote ? 1 : 0);
  e.SetNum("sysop_next", 0);
  e.SetNum("emsi_session", 0);
  e.SetNum("status_line_page", 1);
  e.SetNum("rip_mode", 0);
  WriteFile(p.exitinfo_dir + p.Name("EXITINFO.BBS"), Bytes(e.bytes));
}

// The file has no labels: a value is known by its line alone, so none of the 13 lines may be left
// out, not even an empty last name. The location, the security of 100 and the 60 minutes repeat
// what WriteExitInfo stores and have to be changed together with it.
void WriteDorInfo(const Paths& p, const Options& o) {
  WriteFile(p.exitinfo_dir + p.Name("DORINFO1.DEF"),
            DosLines({
                "THE SAMPLE BBS",
                "SAM",
                "SYSOP",
                o.remote ? "COM1" : "COM0",
                o.remote ? "33600 BAUD,N,8,1" : "0 BAUD,N,8,1",
                "0",
                FirstName(o.user),
                LastName(o.user),
                "Springfield, OR",
                "1",  // graphics: ANSI
                "100",
                "60",
                "-1",  // a FOSSIL driver
            }));
}

void WriteUseron(const Paths& p, const Options& o) {
  // Two other callers, on the two lowest other nodes.
  std::vector<int> others;
  // Collects the two lowest node numbers other than the caller's: node 1 gives 2 and 3, node 2
  // gives 1 and 3, node 5 gives 1 and 2. No two records therefore share a line number.
  for (int n = 1; others.size() < 2; ++n)
    if (n != o.node) others.push_back(n);
  struct Entry {
    std::string name, handle, city, status_text;
    int node, status;
  };
  // The caller stands between the other two whatever the node, so the records aren't necessarily
  // in order of line number; for node 1 the lines are 2, 1, 3.
  const Entry entries[] = {
      {"Bob Another", "Bobcat", "Eugene, OR", "", others[0], 0},
      {o.user, "Janey", "Springfield, OR", "Login", o.node, 0xFF},
      {"Carol Third", "Carrie", "Salem, OR", "", others[1], 3},
  };
  std::vector<Image> records;
  for (const auto& en : entries) {
    Image r(kUseronBytes, kUseron);
    r.SetText("name", en.name);
    r.SetText("handle", en.handle);
    r.SetNum("line_number", en.node);
    r.SetText("city", en.city);
    r.SetNum("status", en.status);
    r.SetText("status_text", en.status_text);
    records.push_back(r);
  }
  WriteFile(p.ra + p.Name("USERON.BBS"), Bytes(records));
}

// --- The login menu, VALDORIN.CFG and the screen file ------------------------

void WriteMenu(const Paths& p, std::mt19937& rng) {
  struct Item {
    int type;
    const char* text;
    std::string hot_key;
  };
  // The order here is the order of the records in the file. A hot key may be empty, a space or the
  // control byte 0x01 as well as a letter.
  const Item items[] = {
      {0, "RA login menu", ""},  // record 0: the menu's own header item
      {7, "Show the system news", "\x01"},
      {1, "Go to the main menu", "M"},
      {5, "Check for new mail", "\x01"},
      {45, "List new files since your last call", " "},
      {3, "Display the logoff screen", "G"},
      {20, "Show today's bulletins", "\x01"},
      {2, "Page the sysop", "P"},
      {9, "Who else is on-line", " "},
      {4, "Change your settings", "S"},
      {60, "The one-liner wall", "\x01"},
      {12, "Vote on the current poll", "\x01"},
  };
  std::vector<Image> records;
  for (const auto& it : items) {
    Image r(kMenuBytes, kMenu);
    // Draws from the same generator as WriteExitInfo, so these bytes depend on how many were drawn
    // before.
    FillKept(r, rng);
    r.SetNum("item_type", it.type);
    r.SetText("display_text", it.text);
    // The hot key's unused character bytes hold leftovers, as in a menu
    // that was edited before.
    for (std::size_t k = 1; k <= 8; ++k) r.bytes[267 + k] = static_cast<std::uint8_t>("QWERTYUI"[k - 1]);
    // Must follow the loop above, which fills the character bytes 268 to 275. Setting "M" writes
    // length 1 at 267 and M over the Q, and leaves WERTYUI behind it; in the other order the loop
    // would overwrite the key.
    r.SetText("hot_key", it.hot_key);
    records.push_back(r);
  }
  WriteFile(p.menu_file, Bytes(records));
}

constexpr int kBarColumn = 25;
// Lies below the box of TitleScreen, whose bottom edge is on row 17, so the bar doesn't cover the
// drawing.
constexpr int kBarRow = 21;

void WriteValdorinCfg(const Paths& p) {
  // The lines carry no names, so their order matters: first the path of the menu file that
  // WriteMenu has written, then column and row of the bar.
  WriteFile(p.door + p.Name("VALDORIN.CFG"),
            DosLines({p.menu_file, std::to_string(kBarColumn), std::to_string(kBarRow), "15", "7",
                      "1"}));
}

// A title screen of 19 rows in CP437 with ANSI colours; rows 20 to 25 stay
// free for the title animation and the choice bar on row 21.
std::string TitleScreen() {
  const std::string esc = "\x1B[";
  auto rep = [](const char* s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  // Puts one row together: left frame, the row's colour, the text padded to 64 columns, right
  // frame. The frame colour is set again before the right edge because the text may have changed
  // it.
  auto row = [&](const std::string& inner_colour, const std::string& text) {
    // A row of the box: 64 columns inside the double frame.
    // Pad by the visible width: colour sequences take no column.
    std::size_t visible = 0;
    // Counts the columns a text takes. At an escape the inner loop runs on to the letter that ends
    // the sequence, and the ++i of the outer loop steps past it. The "Custom" row has 13 + 32 = 45
    // visible characters and gets 19 spaces; counting the 7 bytes of its colour sequence too would
    // set the right edge 7 columns too far left.
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\x1B') {
        while (i < text.size() && !std::isalpha(static_cast<unsigned char>(text[i]))) ++i;
        continue;
      }
      ++visible;
    }
    // The test keeps the unsigned subtraction from wrapping round: a text wider than 64 columns
    // gets no padding and pushes the right edge outwards.
    const std::string padded = text + std::string(visible < 64 ? 64 - visible : 0, ' ');
    return esc + "1;34m  \xBA" + inner_colour + padded + esc + "1;34m\xBA\r\n";
  };
  // Resets the colours, clears the screen and puts the cursor at the top left, so the rows below
  // land in place whatever was shown before.
  std::string s = esc + "0m" + esc + "2J" + esc + "1;1H";
  s += "\r\n";
  s += esc + "1;34m  \xC9" + rep("\xCD", 64) + "\xBB\r\n";
  s += row(esc + "0;36m", rep("\xB0", 64));
  s += row(esc + "0;37m", "");
  // The CP437 characters are one byte each, so bytes equal columns here. A hex escape takes in
  // every hex digit that follows it, so each one has to be followed by a backslash, a space or the
  // end of the literal.
  s += row(esc + "1;33m", "             \xB0\xB1\xB2\xDB   V  A  L  D  O  R  I  N   \xDB\xB2\xB1\xB0");
  s += row(esc + "0;33m", "                  a quick login for your BBS");
  s += row(esc + "0;37m", "");
  s += row(esc + "0;36m", rep("\xB0", 64));
  s += row(esc + "1;37m", "                 Q U I C K   L O G I N");
  s += row(esc + "0;37m", "");
  s += row(esc + "0;37m", "   Pick how your login runs today:");
  s += row(esc + "1;36m", "     Custom  " + esc + "0;37mthe items you marked under Setup");
  s += row(esc + "1;36m", "     No      " + esc + "0;37mthe whole login, every item");
  s += row(esc + "1;36m", "     Yes     " + esc + "0;37ma quick login, straight in");
  s += row(esc + "1;36m", "     Setup   " + esc + "0;37mmark the items of your custom login");
  s += row(esc + "0;36m", rep("\xB1", 64));
  s += esc + "1;34m  \xC8" + rep("\xCD", 64) + "\xBC\r\n";
  // Ends with the default colours, so that output after the screen doesn't take on the blue of the
  // frame.
  s += esc + "0m";
  return s;
}

// The name is in lower case already, so Name gives the same result with or without --lower-case.
void WriteScreen(const Paths& p) { WriteFile(p.door + p.Name("valdorin.ans"), TitleScreen()); }

// --- Putting it together -----------------------------------------------------

Paths MakePaths(const Options& o) {
  std::error_code ec;
  Paths p;
  // DIR need not exist yet: weakly_canonical resolves the part that does and appends the rest. The
  // result is absolute, so the stored paths hold from any working directory.
  p.root = fs::weakly_canonical(fs::absolute(o.dir), ec).string();
  if (ec) Fail("cannot find " + o.dir + ": " + ec.message());
  while (!p.root.empty() && p.root.back() == '/') p.root.pop_back();  // "/" becomes ""
  // Has to be set before the first call of Name below, which reads it.
  p.lower_case = o.lower_case;
  p.ra = p.root + p.Name("RA");
  p.node = p.ra + p.Name("NODE" + std::to_string(o.node));
  p.sema = p.ra + p.Name("SEMA");
  p.text = p.ra + p.Name("TEXT");
  p.lang = p.ra + p.Name("LANG");
  p.lang_text = p.lang + p.Name("TEXT");
  p.msgbase = p.ra + p.Name("MSGBASE");
  // The door and menus directories are spelled out here instead of going through Name, as they are
  // in lower case in either mode.
  p.door = p.root + "/door";
  p.menus = p.root + "/menus";
  p.menu_file = p.menus + p.Name("LOGIN.MNU");
  p.ral_file = p.lang + p.Name("ENGLISH.RAL");
  p.exitinfo_dir = o.multi_line ? p.node : p.ra;
  // The longest path a host file holds, in a 60-character field.
  if ((p.ra + LogName(p, o)).size() > 60 || p.ral_file.size() > 60 || (p.lang_text + "/").size() > 60)
    Fail(p.root + " is too long: the host files hold paths of at most 60 characters");
  // Creates missing parents as well, the root among them, and accepts directories that are already
  // there, so the program can be run again on the same DIR. The writers depend on this, since
  // WriteFile creates no directories.
  for (const auto* d : {&p.ra, &p.sema, &p.text, &p.lang, &p.lang_text, &p.msgbase, &p.door, &p.menus}) {
    fs::create_directories(*d, ec);
    if (ec) Fail("cannot create " + *d + ": " + ec.message());
  }
  if (o.multi_line) {
    fs::create_directories(p.node, ec);
    if (ec) Fail("cannot create " + p.node + ": " + ec.message());
    // A single-line sample written here before would leave the caller's
    // files in the system directory, where the door would look first.
    for (const char* f : {"EXITINFO.BBS", "DORINFO1.DEF"}) fs::remove(p.ra + p.Name(f), ec);
  }
  return p;
}

// Runs after MakePaths, which creates the door directory. A program left there by an earlier run
// is replaced, where copy_file would otherwise report an error.
void CopyDoor(const Options& o, const Paths& p) {
  std::error_code ec;
  fs::copy_file(o.door, p.door + "/valdorin", fs::copy_options::overwrite_existing, ec);
  if (ec) Fail("cannot copy " + o.door + ": " + ec.message());
}

void PrintHowToStart(const Options& o, const Paths& p) {
  std::cout << "Sample host system written to " << p.root << "\n"
            << "  " << (o.multi_line ? "multi-line" : "single-line") << ", node " << o.node << ", "
            << (o.remote ? "remote call at 33600 bps on COM1" : "local call") << ", caller "
            << o.user << "\n"
            << "  EXITINFO.BBS and DORINFO1.DEF in " << p.exitinfo_dir << "\n\n"
            << "To start the door there:\n";
  // The copy command is shown only when --door was not given, as CopyDoor has put the program
  // there otherwise.
  if (o.door.empty()) std::cout << "  cp <the door program, build/valdorin> " << p.door << "/valdorin\n";
  std::cout << "  cd " << (o.multi_line ? p.node : p.ra) << "\n";
  if (o.remote)
    std::cout << "  RA=" << p.ra << " VORN_COM1=listen:127.0.0.1:2323 " << p.door << "/valdorin\n"
              << "  (and from another terminal: telnet 127.0.0.1 2323)\n"
              << "or with the caller's terminal (or socket) as its standard input and output:\n"
              << "  RA=" << p.ra << " " << p.door << "/valdorin <TERMINAL >TERMINAL\n";
  else
    std::cout << "  RA=" << p.ra << " " << p.door << "/valdorin\n";
  // Both paths are built as in the writers, so the commands name the files in the right directory
  // and case.
  std::cout << "\nTo see what the door did to the files afterwards:\n"
            << "  dump_host " << p.exitinfo_dir << p.Name("EXITINFO.BBS") << "\n"
            << "  dump_host " << p.menu_file << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  // Stands outside the try block because ParseOptions reports bad arguments itself and exits.
  const Options o = ParseOptions(argc, argv);
  try {
    const Paths p = MakePaths(o);
    // One generator serves WriteExitInfo and then WriteMenu. With the same seed the bytes repeat
    // from run to run, but swapping the two calls or adding a draw before them changes what the
    // later ones get.
    std::mt19937 rng(o.seed);
    WriteConfig(p, o);
    WriteModem(p);
    WriteLimits(p);
    WriteLanguage(p);
    WriteExitInfo(p, o, rng);
    WriteDorInfo(p, o);
    WriteUseron(p, o);
    WriteMenu(p, rng);
    WriteValdorinCfg(p);
    WriteScreen(p);
    if (!o.door.empty()) CopyDoor(o, p);
    PrintHowToStart(o, p);
  } catch (const std::exception& e) {
    // Brings errors thrown by the layout tables and the file system, such as a text too long for
    // its field, into the same form as the others. Files written before the error stay on disk.
    Fail(e.what());
  }
  return 0;
}
