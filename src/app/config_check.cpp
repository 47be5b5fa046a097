// valdorin --check: the reading steps of start-up, run with the door's own
// path resolution and readers on the node as the host left it, and one line
// for each thing looked at. Nothing is created, written, removed or locked
// (not even for a shared read: a door running on the node meanwhile must
// never find its files held); nothing reaches the log or the activity files;
// the caller's line is not opened and no port is bound.
//
// A file is looked at (resolved and its kind taken) before it is opened: a
// named pipe, a socket or a device in place of a host file is reported and
// never opened. The door refuses such an entry as a file that does not open
// (without opening it either) and goes on to its next place, and so does the
// check.
#include "app/config_check.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/customiser_state.h"
#include "app/entry.h"
#include "door/host_config.h"
#include "door/startup.h"
#include "platform/ending.h"
#include "platform/files.h"
#include "platform/link_connect.h"
#include "platform/link_default.h"
#include "platform/link_listen.h"
#include "platform/link_open.h"
#include "platform/process.h"
#include "rafiles/activity_log.h"
#include "rafiles/language.h"
#include "state/door_context.h"
#include "term/display_file.h"
#include "util/control_bytes.h"
#include "util/cp437.h"
#include "util/numbers.h"
#include "util/strings.h"
#include "wire/caller_charset.h"

namespace vorn {

namespace {

// ---------------------------------------------------------------- report

enum class Verdict { kOk, kWarn, kError };

// Holds the running totals behind the closing summary and the exit code. Say is the one place that
// raises the counters, so a finding that is to affect the exit code has to be reported through it.
struct CheckState {
  bool colour = false;
  int warnings = 0;
  int errors = 0;
};

// Shared by the whole check instead of being passed from function to function. RunConfigCheck puts
// a fresh value in it first, so a second run in the same process starts counting from zero.
CheckState check;

void Say(Verdict verdict, const std::string& item, const std::string& text) {
  static const char* const kTag[] = {"ok", "warn", "error"};
  static const char* const kColour[] = {"\x1B[32m", "\x1B[33m", "\x1B[1;31m"};
  const int v = static_cast<int>(verdict);
  if (verdict == Verdict::kWarn) ++check.warnings;
  if (verdict == Verdict::kError) ++check.errors;
  std::string tag = kTag[v];
  const std::string pad(6 - tag.size(), ' ');
  if (check.colour) tag = kColour[v] + tag + "\x1B[0m";
  const std::string line = tag + pad + item + ": " + text + "\n";
  WriteStandardOutput(line);
}

// A text from a host file or the file system, made safe to show: printable
// ASCII and well-formed UTF-8 as they are, control characters as \xNN, any
// other byte as its character of the PC character set, in which the host
// writes its files.
std::string Shown(const std::string& text) {
  std::string out;
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char c = s[i];
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    if (c < 0x20 || c == kDel) {
      out += "\\x" + ByteToHex(c);
      ++i;
      continue;
    }
    // A UTF-8 sequence of two to four bytes for a code point past the C1
    // controls, in its shortest form. F5h to FFh lead no sequence.
    const std::size_t len = c >= 0xF5 ? 0 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    bool utf8 = len != 0 && i + len <= n;
    char32_t cp = utf8 ? (c & (0x7F >> len)) : 0;
    for (std::size_t k = 1; utf8 && k < len; ++k) {
      utf8 = (s[i + k] & 0xC0) == 0x80;
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    const char32_t min_cp[] = {0, 0, 0xA0, 0x800, 0x10000};
    if (utf8 && cp >= min_cp[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF)) {
      out.append(text, i, len);
      i += len;
      continue;
    }
    const Utf8Glyph& g = Cp437Glyph(c);
    out.append(g.bytes, g.len);
    ++i;
  }
  return out;
}

std::string Quoted(const std::string& text) { return "\"" + Shown(text) + "\""; }

// The singular is for exactly 1; zero takes the plural, as in "0 warnings".
std::string Plural(std::int64_t n, const std::string& one, const std::string& many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// ---------------------------------------------------------------- entries

// What lies at a path, looked at without opening it.
struct Entry : PathEntry {
  using Kind = EntryKind;
  std::string written;  // as the host or the door writes it
  int open_error = 0;   // the door's error number when a regular file would not open
};

Entry Inspect(const std::string& path) {
  Entry e;
  // Only the base part is filled from the look at the path. The open error stays 0, and a caller
  // that goes on to open the file has to store the error itself, or State will call a regular file
  // "found".
  static_cast<PathEntry&>(e) = LookAtPath(path);
  e.written = path;
  return e;
}

// Tells whether something lies at the path, not whether it can be used. An unreachable entry
// counts as existing, so ReportPlaces warns about it even when a later place is taken.
bool Exists(const Entry& e) {
  return e.kind != Entry::Kind::kMissing && e.kind != Entry::Kind::kNoDirectory;
}

// The path as written and, where it differs, what it resolves to.
std::string Where(const Entry& e) {
  if (e.written.empty()) return "(no name)";
  std::string where = Shown(e.written);
  std::string written = e.written;
  // The trailing separator is dropped from a copy used for the comparison alone, so a directory
  // written "/ra/" and resolved to "/ra" is not shown with an arrow to itself. The length test
  // keeps the root "/" whole.
  if (written.size() > 1 && (written.back() == '/' || written.back() == '\\')) written.pop_back();
  if (!e.native.empty() && e.native != written) where += " -> " + Shown(e.native);
  return where;
}

// Words the error of an open that followed a look at the path. The callers in this check open a
// path only after it was seen as a regular file, so a "not found" number here means that it
// vanished between the two steps.
std::string OpenErrorText(int error) {
  switch (error) {
    case kErrAccessDenied: return "access denied: its permissions, or another program has it locked";
    case kErrTooManyFiles: return "too many open files";
    case kErrFileNotFound:
    case kErrPathNotFound: return "it went away while it was looked at";
    default: return "DOS error " + std::to_string(error);
  }
}

// The state word of an entry that the door cannot use (or "found").
std::string State(const Entry& e) {
  switch (e.kind) {
    case Entry::Kind::kMissing: return "missing";
    case Entry::Kind::kNoDirectory: return "missing (a directory on its path does not exist)";
    case Entry::Kind::kUnreachable: return std::string("unreadable (") + std::strerror(e.error) + ")";
    case Entry::Kind::kDirectory: return "not a regular file (a directory)";
    case Entry::Kind::kPipe: return "not a regular file (a named pipe)";
    case Entry::Kind::kSocket: return "not a regular file (a socket)";
    case Entry::Kind::kDevice: return "not a regular file (a device)";
    case Entry::Kind::kRegular: break;
  }
  // Only a regular file gets this far, since the other kinds have returned above. Its state
  // depends on whether an open was tried and failed; without such an error the word is "found".
  return e.open_error != 0 ? "unreadable (" + OpenErrorText(e.open_error) + ")" : "found";
}

// A file the door opens from the first of several places that opens, with
// the door's own access and sharing. `found` is the one taken; `passed` the
// places looked at before it (or all of them when none opens).
struct Places {
  std::vector<Entry> passed;
  Entry found;
  // While this is false, `found` is an empty entry and must not be used; the reasons are then in
  // `passed`.
  bool usable = false;
};

// Tries the paths in their given order and stops at the first regular file that opens. Entries of
// other kinds are recorded without being opened. The order of the list therefore decides which
// file is reported as the door's own.
Places FirstThatOpens(const std::vector<std::string>& paths, FileAccess access, FileShare share) {
  Places p;
  std::vector<std::string> seen;
  for (const std::string& path : paths) {
    Entry e = Inspect(path);
    // The same place under two spellings is looked at once; a name that is
    // not there is the same in any letter case.
    std::string key = e.native.empty() ? e.written : e.native;
    // For a name that is not there, the key is put in capitals, so "config.ra" and "CONFIG.RA"
    // missing from one directory give one entry. Names that exist keep their case, because two
    // such files can differ by case alone on Linux.
    if (!Exists(e)) key = UpCase(key);
    bool again = false;
    for (const std::string& s : seen) again = again || s == key;
    if (again) continue;
    seen.push_back(key);
    if (e.kind == Entry::Kind::kRegular) {
      DosFile file;
      e.open_error = file.Open(path, access, share);
      if (e.open_error == 0) {
        p.found = e;
        p.usable = true;
        return p;
      }
    }
    // Reached both by entries that are no regular file and by regular files whose open failed. The
    // latter carry their error number with them, which State later turns into the reason.
    p.passed.push_back(e);
  }
  return p;
}

// Reports the places a file was not taken from. True when the door can use
// the one it takes; otherwise one line at `missing` with `consequence`.
bool ReportPlaces(const std::string& item, const Places& p, Verdict missing,
                  const std::string& consequence) {
  if (p.usable) {
    // When a later place works, an earlier one that is simply missing is normal and goes
    // unmentioned. One that exists but could not be used gets a warning, since the sysop may
    // believe that it is the file being read.
    for (const Entry& e : p.passed) {
      if (Exists(e)) Say(Verdict::kWarn, item, State(e) + " " + Where(e) + ": passed over for " + Where(p.found));
    }
    return true;
  }
  std::string text;
  // All the places are joined into one line, parted by "; ", so a file missing from two
  // directories counts as one error or warning and not as two.
  for (const Entry& e : p.passed) text += (text.empty() ? "" : "; ") + State(e) + " " + Where(e);
  if (text.empty()) text = "missing";
  Say(missing, item, text + ": " + consequence);
  return false;
}

bool Writable(const Entry& e) { return MayWrite(e.native); }

// Runs one of the door's own reading steps. A halt or a run-time error in it
// is how the door would end at that step; the check is this program's entry,
// so it takes the ending here and reports it instead of ending.
template <typename Step>
std::optional<DoorEnding> Attempt(Step step) {
  // Only a DoorEnding is turned into a result; any other exception passes through to the caller.
  // An empty result means that the step ran to its end, not that it found its file, so callers
  // that need to know also test the flag the step sets.
  try {
    step();
  } catch (const DoorEnding& ending) {
    return ending;
  }
  return std::nullopt;
}

std::string EndingText(const DoorEnding& ending) {
  // The run-time error number is looked at first: when it is not zero it is the one reported, and
  // the exit code is left out of the text.
  if (ending.error_number != 0) return "the door ends with run-time error " + std::to_string(ending.error_number);
  return "the door ends with exit code " + std::to_string(ending.exit_code);
}

std::string VersionOf(std::uint16_t version) {
  return std::to_string(version >> 8) + "." + ByteToHex(static_cast<std::uint8_t>(version & 0xFF));
}

// The bytes past the whole records, as a reason.
std::string PartialRecordText(std::int64_t size, std::size_t record) {
  // States the size, the record length and the remainder. With 300-byte records, a file of 1000
  // bytes would be reported as having 100 bytes over. The record length must not be zero.
  return std::to_string(size) + " bytes is not a whole number of " + std::to_string(record) +
         "-byte records (" + std::to_string(size % static_cast<std::int64_t>(record)) + " bytes over)";
}

// ---------------------------------------------------------------- environment

// A drive letter and the directory the door resolves it to.
struct Drive {
  std::string variable;           // VORN_DRIVE_<letter>
  const char* value = nullptr;    // its value, null when it is not set
  Entry root;                     // "<letter>:\\" resolved
};

Drive DriveOf(char letter) {
  Drive d;
  d.variable = std::string("VORN_DRIVE_") + letter;
  d.value = EnvironmentValue(d.variable);
  d.root = Inspect(std::string(1, letter) + ":\\");
  d.root.written = std::string(1, letter) + ":";
  return d;
}

std::string DriveText(const Drive& d) {
  const std::string text = "drive " + d.root.written + " is " + Shown(d.root.native);
  // An unset variable is told apart from one set to nothing. The null test has to come first, as
  // the next line reads the value's first character.
  if (d.value == nullptr) return text + ", as " + d.variable + " is not set";
  if (*d.value == '\0') return text + ", as " + d.variable + " is empty";
  return text;
}

void CheckSetting() {
  Say(Verdict::kOk, "program directory", Shown(Door().program_dir));
  Say(Verdict::kOk, "node directory", Shown(Door().start_dir) + " (the current directory)");
  const std::string ra = EnvNoCase("RA");
  Say(Verdict::kOk, "RA", ra.empty() ? "not set" : Quoted(ra));
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const Drive d = DriveOf(letter);
    // The door reads the variable of the capital letter alone.
    const std::string lower = "VORN_DRIVE_" + std::string(1, static_cast<char>(letter - 'A' + 'a'));
    if (d.value == nullptr) {
      if (EnvironmentValue(lower) != nullptr) {
        Say(Verdict::kWarn, lower, "not read: the door reads " + d.variable + "; " + DriveText(d));
      }
      continue;
    }
    if (d.root.kind == Entry::Kind::kDirectory) {
      Say(Verdict::kOk, d.variable, DriveText(d));
    } else {
      Say(Verdict::kWarn, d.variable,
          DriveText(d) + ", which is not a directory: paths on that drive are not found");
    }
  }
}

// ---------------------------------------------------------------- host files

// CONFIG.RA and MODEM.RA; false when the door ends here.
bool CheckHostConfig() {
  if (!LocateHost()) {
    const std::string ra = EnvNoCase("RA");
    Say(Verdict::kError, "CONFIG.RA",
        "missing in the current directory " + Shown(Door().start_dir) +
            (ra.empty() ? " (RA is not set)" : " and in the directory RA names, " + Shown(ra)) +
            ": the door finds no host system and ends");
    return false;
  }
  const StartOrHostPaths paths = ConfigRaPaths();
  const Places config =
      FirstThatOpens({paths.begin(), paths.end()}, FileAccess::Read, FileShare::DenyWrite);
  if (!ReportPlaces("CONFIG.RA", config, Verdict::kError, "the door finds no host system and ends")) return false;
  const bool here = config.found.written == paths[0];

  if (const auto ending = Attempt([] { ReadConfigRa(); })) {
    Say(Verdict::kError, "CONFIG.RA", "unreadable " + Where(config.found) + ": " + EndingText(*ending));
    return false;
  }
  const std::uint16_t version = Door().host_config.config_version();
  const std::string how = here ? " (the current directory has it)" : " (the directory RA names has it)";
  const std::string about = "version " + VersionOf(version) + ", " +
                            (Door().host_config.multi_line() ? "multi-line host" : "single-line host") + how;
  if (!Door().host_config_read) {
    Say(Verdict::kError, "CONFIG.RA", "unreadable " + Where(config.found) + ": the door finds no host system and ends");
    return false;
  }
  if (version < 0x0200) {
    const std::string why = config.found.size < 2 ? "malformed " + Where(config.found) + ": " +
                                                         std::to_string(config.found.size) + " bytes, no version"
                                                   : "found " + Where(config.found) + ": version " +
                                                         VersionOf(version);
    Say(Verdict::kError, "CONFIG.RA", why + ": the door needs Remote Access 2.00 or later and ends");
    return false;
  }
  if (config.found.size < static_cast<std::int64_t>(kHostConfigSize)) {
    Say(Verdict::kWarn, "CONFIG.RA",
        "malformed " + Where(config.found) + ": " + std::to_string(config.found.size) +
            " bytes, cut short of the " + std::to_string(kHostConfigSize) +
            " of its record (the rest reads as zero); " + about);
  } else {
    Say(Verdict::kOk, "CONFIG.RA", "found " + Where(config.found) + ": " + about);
  }

  if (Door().ra_dir.empty()) {
    Say(Verdict::kWarn, "system directory",
        "CONFIG.RA names none: the host's files are looked for in the current directory");
  } else {
    Entry dir = Inspect(Door().ra_dir);
    if (dir.kind == Entry::Kind::kDirectory) {
      Say(Verdict::kOk, "system directory", "found " + Where(dir) + " (as CONFIG.RA names it)");
    } else {
      // Where a DOS path's drive lies.
      std::string hint;
      const std::string& d = Door().ra_dir;
      if (d.size() >= 2 && d[1] == ':' && ((d[0] >= 'A' && d[0] <= 'Z') || (d[0] >= 'a' && d[0] <= 'z'))) {
        hint = "; " + DriveText(DriveOf(static_cast<char>(d[0] & ~0x20)));
      } else if (!d.empty() && d[0] == '\\') {
        hint = "; " + DriveText(DriveOf('C'));  // a rooted path lies on drive C
      }
      Say(Verdict::kWarn, "system directory",
          (dir.kind == Entry::Kind::kRegular ? std::string("not a directory") : State(dir)) + " " + Where(dir) +
              " (as CONFIG.RA names it" + hint + "): the host's files are not found there");
    }
  }

  const StartOrHostPaths modem_paths = ModemRaPaths();
  const Places modem =
      FirstThatOpens({modem_paths.begin(), modem_paths.end()}, FileAccess::Read, FileShare::DenyWrite);
  if (ReportPlaces("MODEM.RA", modem, Verdict::kWarn,
                   "the door goes on without it (no break signal, no error-free suffix)")) {
    if (const auto ending = Attempt([] { ReadModemRa(); })) {
      Say(Verdict::kError, "MODEM.RA", "unreadable " + Where(modem.found) + ": " + EndingText(*ending));
    } else if (!Door().modem_config_read) {
      Say(Verdict::kWarn, "MODEM.RA", "unreadable " + Where(modem.found) + ": the door goes on without it");
    } else if (modem.found.size < static_cast<std::int64_t>(kModemConfigSize)) {
      Say(Verdict::kWarn, "MODEM.RA",
          "malformed " + Where(modem.found) + ": " + std::to_string(modem.found.size) +
              " bytes, cut short of the " + std::to_string(kModemConfigSize) +
              " of its record (the rest reads as zero)");
    } else {
      Say(Verdict::kOk, "MODEM.RA", "found " + Where(modem.found));
    }
  }
  return true;
}

void CheckLimits() {
  const StartOrHostPaths paths = LimitsRaPaths();
  const Places limits = FirstThatOpens({paths.begin(), paths.end()}, FileAccess::Read, FileShare::DenyWrite);
  if (!ReportPlaces("LIMITS.RA", limits, Verdict::kWarn,
                    "the sysop's security key changes the level alone, not the limits")) {
    return;
  }
  const std::int64_t size = limits.found.size;
  const std::int64_t records = size / static_cast<std::int64_t>(kLimitsRecordSize);
  // The partial record is tested before the empty case. A file shorter than one record has 0 whole
  // records but is reported as malformed, which leaves "empty" for a file of 0 bytes.
  if (size % static_cast<std::int64_t>(kLimitsRecordSize) != 0) {
    Say(Verdict::kWarn, "LIMITS.RA",
        "malformed " + Where(limits.found) + ": " + PartialRecordText(size, kLimitsRecordSize) +
            "; the piece over is not read");
  } else if (records == 0) {
    Say(Verdict::kWarn, "LIMITS.RA", "found " + Where(limits.found) + ": empty, no security level has limits");
  } else {
    Say(Verdict::kOk, "LIMITS.RA", "found " + Where(limits.found) + ": " + Plural(records, "security level", "security levels"));
  }
}

// The framework's copy of EXITINFO.BBS, then the customiser's; false when
// the door ends here.
bool CheckExitInfo() {
  const Places info = FirstThatOpens({Door().exitinfo_path}, FileAccess::Read, FileShare::DenyWrite);
  if (!ReportPlaces("EXITINFO.BBS", info, Verdict::kError, "the door cannot read the caller's record and ends")) {
    return false;
  }
  if (const auto ending = Attempt([] { ReadExitInfo(); })) {
    Say(Verdict::kError, "EXITINFO.BBS", "unreadable " + Where(info.found) + ": " + EndingText(*ending));
    return false;
  }
  if (!Writable(info.found)) {
    Say(Verdict::kError, "EXITINFO.BBS",
        "not writable " + Where(info.found) + ": the caller's record cannot be written back");
    return false;
  }
  const ExitInfoRecord& x = Door().exitinfo;
  const std::string call = x.baud_rate() == 0 ? "a local call" : "a call at " + std::to_string(x.baud_rate()) + " bps";
  const std::string about = Quoted(x.user_name()) + ", " + call;
  // Start-up takes what a short file holds; the rest of the record is zero.
  if (info.found.size < static_cast<std::int64_t>(kExitInfoSize)) {
    Say(Verdict::kWarn, "EXITINFO.BBS",
        "malformed " + Where(info.found) + ": " + std::to_string(info.found.size) + " bytes, cut short of the " +
            std::to_string(kExitInfoSize) + " of the caller's record (the rest reads as zero); " + about);
  } else {
    Say(Verdict::kOk, "EXITINFO.BBS", "found " + Where(info.found) + ": " + about);
  }

  // The customiser opens its own copy, through RA or in the current directory.
  const std::array<std::string, 2> paths = CustomiserExitInfoPaths();
  const Places own = FirstThatOpens({paths.begin(), paths.end()}, FileAccess::Read, FileShare::Compat);
  const std::string item = "EXITINFO.BBS (customiser)";
  if (!ReportPlaces(item, own, Verdict::kError, "the door ends with exit code 1")) return false;
  if (!Writable(own.found)) {
    Say(Verdict::kError, item, "not writable " + Where(own.found) + ": the door ends with exit code 1");
    return false;
  }
  // The customiser reads its copy as one whole record.
  if (own.found.size < static_cast<std::int64_t>(kExitInfoSize)) {
    Say(Verdict::kError, item,
        "malformed " + Where(own.found) + ": " + std::to_string(own.found.size) +
            " bytes, cut short of the caller's record: the door ends with run-time error 100");
    return false;
  }
  if (own.found.native != info.found.native) {
    Say(Verdict::kWarn, item,
        "found " + Where(own.found) + ", another file than start-up's: the caller's marks and his record go to two files");
  } else {
    Say(Verdict::kOk, item, "found " + Where(own.found) + ": the same file");
  }
  return true;
}

void CheckDoorFile() {
  const bool remote = Door().exitinfo.baud_rate() != 0;
  const Places dorinfo = FirstThatOpens({DoorInfoPath()}, FileAccess::Read, FileShare::Compat);
  if (ReportPlaces("DORINFO1.DEF", dorinfo, Verdict::kWarn,
                   remote ? "the caller's line is taken to be COM1" : "a remote call would be taken to be on COM1")) {
    if (const auto ending = Attempt([] { ReadDorInfo(); })) {
      Say(Verdict::kError, "DORINFO1.DEF", "unreadable " + Where(dorinfo.found) + ": " + EndingText(*ending));
    } else {
      // The door takes the port from the fourth character of line 4; the
      // lines are read here again only to show what they say.
      TextFile text;
      std::string line, port_line;
      int lines = 0;
      if (text.OpenRead(dorinfo.found.written) == 0) {
        while (lines < 4 && text.ReadLine(line)) {
          ++lines;
          if (lines == 4) port_line = line;
        }
        (void)text.Close();
      }
      if (lines < 4 || port_line.size() < 4) {
        Say(Verdict::kWarn, "DORINFO1.DEF",
            "malformed " + Where(dorinfo.found) + ": " +
                (lines < 4 ? "only " + Plural(lines, "line", "lines") + ", no line 4 to name the port"
                           : "line 4 " + Quoted(port_line) + " names no port") +
                (remote ? ": the caller's line is taken to be COM1" : ""));
      } else if (Door().com_port == 0 && remote) {
        Say(Verdict::kWarn, "DORINFO1.DEF",
            "found " + Where(dorinfo.found) + ": line 4 " + Quoted(port_line) +
                " names no port for a remote call: the caller's line is taken to be COM1");
      } else {
        Say(Verdict::kOk, "DORINFO1.DEF", "found " + Where(dorinfo.found) + ": line 4 " + Quoted(port_line));
      }
    }
  }

  const Places useron = FirstThatOpens({UserOnPath()}, FileAccess::Read, FileShare::DenyNone);
  if (!ReportPlaces("USERON.BBS", useron, Verdict::kWarn, "the door takes node 1")) return;
  FindUserOnEntry();
  const std::int64_t size = useron.found.size;
  const std::string name = Quoted(Door().exitinfo.user_name());
  if (size % static_cast<std::int64_t>(kUseronSize) != 0) {
    Say(Verdict::kWarn, "USERON.BBS",
        "malformed " + Where(useron.found) + ": " + PartialRecordText(size, kUseronSize) +
            (Door().useron_found ? "" : "; " + name + " is not among the whole records: the door takes node 1"));
  } else if (!Door().useron_found) {
    Say(Verdict::kWarn, "USERON.BBS",
        "found " + Where(useron.found) + ": " + name + " is not listed: the door takes node 1");
  } else {
    Say(Verdict::kOk, "USERON.BBS",
        "found " + Where(useron.found) + ": " + name + " on node " + std::to_string(Door().node_number) +
            " (record " + std::to_string(Door().useron_index + 1) + " of " +
            std::to_string(size / static_cast<std::int64_t>(kUseronSize)) + ")");
  }
}

void CheckLanguage() {
  const std::uint8_t wanted = Door().exitinfo.language_number() == 0 ? 1 : Door().exitinfo.language_number();
  const std::array<std::string, 2> paths = LanguageRaPaths();
  const Places language = FirstThatOpens({paths.begin(), paths.end()}, FileAccess::Read, FileShare::DenyWrite);
  // The text files the loader may open: the caller's language's, language
  // 1's, and the default file in the current directory.
  std::vector<std::string> text_files;
  if (ReportPlaces("LANGUAGE.RA", language, Verdict::kWarn,
                   std::string("the door tries ") + kDefaultLanguageFile + " in the current directory")) {
    const std::int64_t size = language.found.size;
    const std::int64_t records = size / static_cast<std::int64_t>(kLanguageRecordSize);
    LanguageRecord record;
    const bool have = ReadLanguageRecord(wanted, record);
    if (have) text_files.push_back(record.text_file());
    LanguageRecord first;
    if (ReadLanguageRecord(1, first)) text_files.push_back(first.text_file());
    const std::string of = Plural(records, "language", "languages");
    if (size % static_cast<std::int64_t>(kLanguageRecordSize) != 0) {
      Say(Verdict::kWarn, "LANGUAGE.RA",
          "malformed " + Where(language.found) + ": " + PartialRecordText(size, kLanguageRecordSize) + "; " + of);
    } else if (!have) {
      Say(Verdict::kWarn, "LANGUAGE.RA",
          "found " + Where(language.found) + ": " + of + ", none numbered " + std::to_string(wanted) +
              " (the caller's): the door tries language 1");
    } else {
      Say(Verdict::kOk, "LANGUAGE.RA",
          "found " + Where(language.found) + ": " + of + "; the caller's is " + std::to_string(wanted) + ", " +
              Quoted(record.name()));
    }
  }
  text_files.push_back(kDefaultLanguageFile);
  std::vector<Entry> candidates;
  for (const std::string& path : text_files) {
    Entry e = Inspect(Trim(path));
    bool again = false;
    for (const Entry& c : candidates) again = again || (c.native == e.native && c.written == e.written);
    if (again) continue;
    if (e.kind == Entry::Kind::kRegular) {
      DosFile probe;
      e.open_error = probe.Open(e.written, FileAccess::Read, FileShare::Compat);
    }
    candidates.push_back(e);
  }

  // The loader's steps without its reports: the warnings are collected
  // here, neither shown nor waited on nor logged.
  LanguageChoice choice;
  const auto ending = Attempt([&] {
    choice = ChooseLanguage();
    if (choice.usable) OpenLanguageText();
  });
  const LanguageState& lang = Language();
  const Entry e = Inspect(lang.language_record.text_file());
  if (ending) {
    Say(Verdict::kError, "language text file",
        "malformed " + Where(e) + ": its count of texts cannot be read: " + EndingText(*ending));
    return;
  }
  if (!lang.language_file.IsOpen()) {
    std::string why;
    for (const Entry& c : candidates) why += (why.empty() ? "" : "; ") + State(c) + " " + Where(c);
    Say(Verdict::kWarn, "language text file", why + ": the door uses its built-in texts");
    return;
  }
  const std::uint16_t count = lang.language_text_count;
  std::string fault;
  if (const std::uint16_t bad = FirstUnreadableText()) {
    std::int64_t size = 0;
    (void)lang.language_file.Size(size);
    fault = "text " + std::to_string(bad) + " of " + std::to_string(count) + " is not all within its " +
            Plural(size, "byte", "bytes");
  }
  const std::string warned = choice.warnings.empty() ? "" : " (" + Quoted(choice.warnings.front().text) + ")";
  if (!fault.empty()) {
    Say(Verdict::kWarn, "language text file",
        "malformed " + Where(e) + ": " + fault + "; such texts come out empty");
  } else if (!choice.warnings.empty()) {
    Say(Verdict::kWarn, "language text file",
        "found " + Where(e) + ": " + Plural(count, "text", "texts") + ", not the caller's language" + warned);
  } else {
    Say(Verdict::kOk, "language text file", "found " + Where(e) + ": " + Plural(count, "text", "texts"));
  }
  CloseLanguage();
}

void CheckLog() {
  const std::string path = LogFilePath();
  if (path.empty()) {
    Say(Verdict::kWarn, "log file", "CONFIG.RA names none: the door's log lines are lost");
    return;
  }
  // Either separator ends the directory part, and it is kept: in "C:\RA\RA.LOG" the last one is at
  // index 5, so the first 6 characters, "C:\RA\", are taken. A bare file name means the current
  // directory.
  const std::size_t cut = path.find_last_of("\\/");
  const std::string dir_path = cut == std::string::npos ? CurrentDirectory() : path.substr(0, cut + 1);
  const Entry dir = Inspect(dir_path);
  const Entry file = Inspect(path);
  // The directory is judged before the file, since a bad directory explains a missing file. Each
  // case here is a warning at most, because the door still runs when its log lines are lost.
  if (dir.kind != Entry::Kind::kDirectory) {
    Say(Verdict::kWarn, "log file",
        Where(file) + ": its directory is " + (dir.kind == Entry::Kind::kRegular ? "a file" : "missing") +
            ": the door's log lines are lost");
  } else if (Exists(file) && (file.kind != Entry::Kind::kRegular || !Writable(file))) {
    Say(Verdict::kWarn, "log file",
        (file.kind == Entry::Kind::kRegular ? std::string("not writable") : State(file)) + " " + Where(file) +
            ": the door's log lines are lost");
  } else if (!Exists(file) && !Writable(dir)) {
    // Creating a file needs write permission on the directory, while appending needs it on the
    // file. The directory's permission is therefore asked about only when the file does not exist
    // yet.
    Say(Verdict::kWarn, "log file", Where(file) + ": its directory is not writable: the door's log lines are lost");
  } else {
    Say(Verdict::kOk, "log file",
        Where(file) + (Exists(file) ? ": found, lines are appended" : ": not there yet, the first line creates it"));
  }
}

// ---------------------------------------------------------------- the line

// The serial device or terminal, or the Unix socket, the line is on, looked
// at without opening or connecting it.
void CheckLinePath(const std::string& path, bool socket, const std::string& item, const std::string& named) {
  const Entry e = Inspect(path);
  const std::string what = socket ? "socket" : "terminal";
  if (e.kind != (socket ? Entry::Kind::kSocket : Entry::Kind::kDevice)) {
    Say(Verdict::kError, item,
        named + ": " + (e.kind == Entry::Kind::kRegular ? "not a " + what + " (a regular file)" : State(e)) + " " +
            Where(e) + (socket ? ": the door cannot reach its caller and ends" : ": the door cannot open the line and ends"));
  } else if (!socket && !e.terminal) {
    Say(Verdict::kError, item, named + ": " + Where(e) + " is not a terminal: the door cannot use it and ends");
  } else {
    Say(Verdict::kOk, item, named + ": " + Where(e) + " is a " + what + (socket ? " (not connected)" : " (not opened)"));
  }
}

// What can be told of the line without taking it.
void CheckLineKind(const LinkSpec& line_value, const std::string& item, const std::string& named) {
  std::string error;
  switch (line_value.kind) {
    case LinkSpec::Kind::kDevice:
      CheckLinePath(line_value.path, false, item, named);
      return;
    case LinkSpec::Kind::kStdio:
      Say(Verdict::kOk, item, named + ": the standard input and output the host gives the door (not checked)");
      return;
    case LinkSpec::Kind::kFd:
      if (!CheckFdLine(line_value.read_fd, line_value.write_fd, error)) {
        Say(Verdict::kError, item, named + ": " + Shown(error) + ": the door cannot use it and ends");
      } else {
        Say(Verdict::kOk, item, named + ": the descriptors are open");
      }
      return;
    case LinkSpec::Kind::kListen: {
      // Looked at in the kernel's tables, never bound: the check can neither
      // take the port from a door starting meanwhile nor be reached by a
      // caller.
      if (!LookAtListenPort(line_value.host, line_value.port, error)) {
        Say(Verdict::kError, item, named + ": " + Shown(error) + ": the door cannot wait for a caller and ends");
        return;
      }
      Say(Verdict::kOk, item,
          named + ": " + Shown(line_value.host) + " port " + std::to_string(line_value.port) +
              " is free to listen on" + (line_value.telnet ? " (telnet)" : " (raw: no telnet, every byte is data)") +
              ", looked at without binding it");
      return;
    }
    case LinkSpec::Kind::kConnect: {
      // Looking the name up reaches no host; a connection would be taken
      // for the door's by the host, so none is tried.
      std::string addresses;
      if (!LookUpHost(line_value.host, line_value.port, addresses, error)) {
        Say(Verdict::kError, item, named + ": " + Shown(error) + ": the door cannot reach its caller and ends");
        return;
      }
      Say(Verdict::kOk, item,
          named + ": the door connects to " + Shown(line_value.host) + " port " + std::to_string(line_value.port) +
              (addresses == line_value.host ? "" : " (" + addresses + ")") + " when the call starts (not tried)");
      return;
    }
    case LinkSpec::Kind::kUnix:
      CheckLinePath(line_value.path, true, item, named);
      return;
  }
}

// How an unset VORN_COM<n> is decided, from the check's own standard input
// (run it as the host runs the door to see what the door would take).
std::string DefaultLineText(StandardInput in, const std::string& device) {
  switch (in) {
    case StandardInput::kSocket:
      return "standard input is a socket: the door takes its standard input and output as the line";
    case StandardInput::kTerminal:
      return "standard input is a terminal that is not the sysop's console: the door takes its standard input "
             "and output as the line";
    case StandardInput::kConsole:
      return "standard input is the sysop's console (the controlling terminal), so the door opens " + device +
             " (a host whose own terminal is the caller's starts the door with VORN_CONSOLE=none)";
    case StandardInput::kOther:
      break;
  }
  return "standard input is neither a socket nor a terminal, so the door opens " + device;
}

// The caller's character set the door takes for that line: a value of
// VORN_CHARSET the door does not know is a warning (it asks the terminal
// instead), so that a sysop who wrote "utf-8" learns it before a caller does.
void CheckCharset(const LinkSpec& line_value, int port) {
  const std::string item = "caller's character set";
  // A character set named by the suffix on the line's own value decides the matter, and
  // VORN_CHARSET is not looked at. Only a line left on auto goes on to the setting below.
  if (line_value.charset != CharsetSetting::kAuto) {
    Say(Verdict::kOk, item,
        std::string(line_value.charset == CharsetSetting::kUtf8 ? "utf8" : "cp437") + ", named by the suffix on " +
            LinkVariableName(port));
    return;
  }
  std::string note;
  const CharsetSetting setting = LinuxCallerCharset(port, note);
  // The note is tested before the setting, because an unknown value also yields a setting. Without
  // this order the mistake would be reported as an ordinary "auto".
  if (!note.empty()) {
    Say(Verdict::kWarn, item, Shown(note));
  } else if (setting == CharsetSetting::kAuto) {
    Say(Verdict::kOk, item, "auto: an ANSI caller's terminal is asked; AVATAR and plain-text callers get cp437");
  } else {
    Say(Verdict::kOk, item, std::string(setting == CharsetSetting::kUtf8 ? "utf8" : "cp437") + ", set by VORN_CHARSET");
  }
}

void CheckLine() {
  DecideLocalMode();
  const int port = CallerPort();
  if (port < 0) {
    Say(Verdict::kOk, "caller's line",
        std::string(Door().local_mode ? "a local call (baud rate 0)" : "EXITINFO.BBS names no caller") +
            ": no line is opened");
    return;
  }
  const std::string name = LinkVariableName(port);
  const char* value = EnvironmentValue(name);
  const std::string item = "caller's line";
  const std::string named = "COM" + std::to_string(port + 1) + ", " +
                            (value == nullptr ? name + " not set" : name + "=" + Quoted(value));
  LinkSpec line_value;
  std::string error;
  if (!LinkSpecOfPort(port, line_value, error)) {
    const std::string prefix = name + "=" + (value != nullptr ? value : "") + ": ";
    if (error.compare(0, prefix.size(), prefix) == 0) error.erase(0, prefix.size());
    Say(Verdict::kError, item, named + ": malformed: " + Shown(error));
    return;
  }
  if (value != nullptr) {
    CheckLineKind(line_value, item, named);
  } else if (line_value.kind == LinkSpec::Kind::kStdio) {
    // The check has the standard streams the door would have: they can be
    // looked at as an inherited line is.
    const std::string how = named + ": " + DefaultLineText(LookAtStandardInput(), "");
    if (!CheckFdLine(0, 1, error)) {
      Say(Verdict::kError, item, how + ", but " + Shown(error) + ": the door cannot use it and ends");
    } else {
      Say(Verdict::kOk, item, how);
    }
  } else {
    CheckLineKind(line_value, item, named + ": " + DefaultLineText(LookAtStandardInput(), line_value.path));
  }
  CheckCharset(line_value, port);
}

// ---------------------------------------------------------------- the customiser's files

// VALDORIN.CFG and its six values; false when the door ends here.
bool CheckCustomiserConfig() {
  const LoginCustomiserState& c = Customiser();
  const Places cfg = FirstThatOpens({CustomiserConfigPath()}, FileAccess::Read, FileShare::Compat);
  if (!ReportPlaces("VALDORIN.CFG", cfg, Verdict::kError, "the door ends with exit code 1")) return false;
  if (const auto ending = Attempt([] { ReadCustomiserConfig(); })) {
    Say(Verdict::kError, "VALDORIN.CFG", "unreadable " + Where(cfg.found) + ": " + EndingText(*ending));
    return false;
  }
  if (c.config_line_count < 6) {
    Say(Verdict::kWarn, "VALDORIN.CFG",
        "malformed " + Where(cfg.found) + ": " + Plural(c.config_line_count, "line", "lines") +
            " of its six; the missing ones read as empty and 0");
  } else {
    Say(Verdict::kOk, "VALDORIN.CFG", "found " + Where(cfg.found));
  }
  if (c.menu_file_name.empty()) {
    Say(Verdict::kError, "VALDORIN.CFG line 1", "empty: it names no login menu file");
  } else {
    Say(Verdict::kOk, "VALDORIN.CFG line 1", "login menu file " + Quoted(c.menu_file_name));
  }
  struct Value {
    const char* what;
    std::int16_t value, low, high;
  };
  const Value values[] = {{"bar column", c.bar_column, 1, 80},
                          {"bar row", c.bar_row, 1, 25},
                          {"colour of hot letters and the selected word", c.hilite_colour, 0, 15},
                          {"colour of ordinary text", c.text_colour, 0, 15},
                          {"background colour of the selected word", c.bar_colour, 0, 7}};
  for (int i = 0; i < 5; ++i) {
    const Value& v = values[i];
    const std::string& line = c.config_lines[static_cast<std::size_t>(i + 1)];
    const std::string item = "VALDORIN.CFG line " + std::to_string(i + 2);
    const std::string said = std::string(v.what) + " " + std::to_string(v.value);
    std::int16_t parsed = 0;
    if (!ParseConfigNumber(line, parsed)) {
      Say(Verdict::kWarn, item, std::string(v.what) + ": " + Quoted(line) + " is not a number, it reads as 0");
    } else if (v.value < v.low || v.value > v.high) {
      Say(Verdict::kWarn, item,
          said + ", outside " + std::to_string(v.low) + ".." + std::to_string(v.high));
    } else {
      Say(Verdict::kOk, item, said);
    }
  }
  return !c.menu_file_name.empty();
}

void CheckMenu() {
  const LoginCustomiserState& c = Customiser();
  const Places menu = FirstThatOpens({c.menu_file_name}, FileAccess::Read, FileShare::Compat);
  const std::string item = "login menu";
  if (!ReportPlaces(item, menu, Verdict::kError, "the door ends with exit code 1")) return;
  // The door rewrites hot keys in this file, so being able to read it is not enough. The
  // permission is asked about without opening the file for writing.
  if (!Writable(menu.found)) {
    Say(Verdict::kError, item, "not writable " + Where(menu.found) + ": the door ends with exit code 1");
    return;
  }
  RecordFile file(kMenuRecordSize);
  std::int64_t records = 0, actions = 0;
  MenuRecord record;
  if (file.Open(c.menu_file_name, FileAccess::Read, FileShare::Compat) == 0) {
    (void)file.RecordCount(records);
    // Record 0 is the menu's own; items start at record 1.
    (void)file.SeekRecord(1);
    // The loop ends at the end of the file or at the first record that cannot be read, so it
    // cannot spin on a read error. The count then covers the items read up to that point.
    while (!file.AtEnd() && file.ReadRecord(record.data()) == 0) {
      if (record.is_action_item()) ++actions;
    }
    (void)file.Close();
  }
  const std::int64_t size = menu.found.size;
  const std::string counted = Plural(records, "record", "records") + ", " +
                              Plural(actions, "action item", "action items");
  if (size % static_cast<std::int64_t>(kMenuRecordSize) != 0) {
    Say(Verdict::kWarn, item,
        "malformed " + Where(menu.found) + ": " + PartialRecordText(size, kMenuRecordSize) +
            ", left as it is; " + counted);
  } else if (actions == 0) {
    // A menu without action items is valid but leaves PatchMenu nothing to change: it would skip
    // every record, and the caller's choice would have no effect on the login.
    Say(Verdict::kWarn, item, "found " + Where(menu.found) + ": " + counted + ": the door has no hot key to rewrite");
  } else {
    Say(Verdict::kOk, item, "found " + Where(menu.found) + ": " + counted);
  }
}

void CheckScreenFile() {
  const std::string name = CustomiserScreenFile();
  DosFile file;
  // The door's own search is used, so a file counts as found only if the display code would find
  // it as well. The look at the path afterwards serves the report alone.
  if (FindDisplayFile(name, file)) {
    Entry e = Inspect(name);
    Say(Verdict::kOk, "screen file", "found " + Where(e));
    return;
  }
  Entry e = Inspect(name);
  // The open is repeated to learn the error number. Without it a regular file that the search
  // could not use would be described as "found" in a line that says it is missing.
  if (e.kind == Entry::Kind::kRegular) e.open_error = file.Open(name, FileAccess::Read, FileShare::DenyWrite);
  Say(Verdict::kWarn, "screen file", State(e) + " " + Where(e) + ": the bar is shown without it");
}

}  // namespace

int RunConfigCheck() {
  check = CheckState{};
  SetSharingLocks(false);
  check.colour = StandardOutputIsTerminal();
  DoorModuleInit();
  ClearStartupRecords();
  TakeCustomiserDirs();
  std::string header = VersionText();
  header.pop_back();
  header += ": checking the node in " + Shown(Door().initial_dir) + "\n";
  WriteStandardOutput(header);

  CheckSetting();
  if (CheckHostConfig()) {
    CheckLimits();
    if (CheckExitInfo()) {
      CheckDoorFile();
      CheckLanguage();
      CheckLog();
      CheckLine();
    }
  }
  if (CheckCustomiserConfig()) CheckMenu();
  CheckScreenFile();

  std::string summary;
  if (check.errors > 0) {
    summary = Plural(check.errors, "error", "errors") + ", " + Plural(check.warnings, "warning", "warnings") +
              ": the door would not start a call";
  } else if (check.warnings > 0) {
    summary = Plural(check.warnings, "warning", "warnings") + ": the door would start a call";
  } else {
    summary = "no problems: the door would start a call";
  }
  summary += "\n";
  WriteStandardOutput(summary);
  FlushStandardOutput();
  if (check.errors > 0) return 1;
  return check.warnings > 0 ? 2 : 0;
}

}  // namespace vorn
