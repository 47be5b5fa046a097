// The ending after a fault signal.
//
// A fault means the program did what it never should: the heap may be
// broken, a lock or a half-written output may be held, and after a stack
// overflow there is no stack left to run on. The full exit procedure (status
// line, draining the caller's output, the language file, the text streams,
// the sharing-mode opens) would allocate, format and wait inside that state:
// it could fault again or hang, and a hung door holds the node and loses the
// caller's record. So the ending after a fault is a minimal one, run in the
// signal handler with nothing but async-signal-safe calls on data taken down
// beforehand: the log line, the framework's copy of the caller's record
// written back in its place, the activity file removed; then the platform
// gives the terminal back and ends the process with the error's number. The
// caller's line is closed by the process's end, as the host expects of a
// door that ends.
#include "door/fault_ending.h"

#include <cstdint>
#include <string_view>

#include "platform/files.h"
#include "platform/signals.h"
#include "rafiles/activity_log.h"
#include "rafiles/language.h"
#include "rafiles/online.h"
#include "state/door_context.h"
#include "util/strings.h"

namespace vorn {

namespace {

// Everything the ending needs, taken down while the door runs normally.
// The log and the activity file are looked up when they are written, as the
// exit procedure looks them up: a host file a moment old may be named
// otherwise by then, and the lookup of a name in another case can read whole
// directories, which only a fault needs.
struct FaultEndingData {
  bool record = false;  // the caller's record was read: it goes back
  bool brief = false;
  char node[4] = {};  // the node number, two digits or more
  char months[12][4] = {};  // the first three characters of each month's name
  long utc_offset = 0;  // seconds east of UTC, when armed
  HandlerPath log_path;
  HandlerPath activity_path;
  char exitinfo_path[kNativePathMax] = {};
};

FaultEndingData armed;

// Copies a resolved native path; a path that does not fit stays empty.
void TakePath(char (&to)[kNativePathMax], const std::string& path) {
  to[0] = '\0';
  int error = 0;
  const std::string native = path.empty() ? std::string() : ResolvePath(path, &error);
  if (error != 0 || native.empty() || native.size() >= kNativePathMax) return;
  native.copy(to, native.size());
  to[native.size()] = '\0';
}

void TakeText(char* to, std::size_t room, const std::string& text) {
  const std::size_t n = text.size() < room ? text.size() : room - 1;
  text.copy(to, n);
  to[n] = '\0';
}

// A line put together without allocating.
struct Line {
  char bytes[512];
  std::size_t n = 0;

  void Put(char c) {
    if (n < sizeof bytes) bytes[n++] = c;
  }
  void Put(std::string_view s) {
    for (const char c : s) Put(c);
  }
  void Two(int v) {
    Put(static_cast<char>('0' + v / 10 % 10));
    Put(static_cast<char>('0' + v % 10));
  }
  void Decimal(int v) {
    char digits[12];
    int k = 0;
    do {
      digits[k++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v > 0 && k < 12);
    while (k > 0) Put(digits[--k]);
  }
  void Hex4(std::uint16_t v) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4) Put(kHex[(v >> shift) & 0xF]);
  }
};

void WriteLog(int number, std::uint16_t segment, std::uint16_t offset, const LocalDateTime& now) {
  Line line;
  line.Put("> ");
  if (!armed.brief) {
    line.Two(now.day);
    line.Put('-');
    line.Put(armed.months[now.month - 1]);
    line.Put(' ');
  }
  line.Two(now.hour);
  line.Put(':');
  line.Two(now.minute);
  line.Put(':');
  line.Two(now.second);
  line.Put(' ');
  if (armed.brief) {
    line.Put(' ');
  } else {
    line.Put("RA");
    line.Put(armed.node);
    line.Put(' ');
  }
  line.Put("Runtime error ");
  line.Decimal(number);
  line.Put(" at ");
  line.Hex4(segment);
  line.Put(':');
  line.Hex4(offset);
  line.Put(" within door, back to the BBS.\r\n");
  // One write at the end, as every log line goes in.
  char native[kNativePathMax];
  if (ResolveInHandler(armed.log_path, native)) (void)AppendInHandler(native, line.bytes, line.n);
}

// The framework's copy goes back in place, the file never cut (as the exit
// procedure writes it), with the time of the end as its time of creation.
// The door's own record is changed: the process ends right after.
void WriteRecord(const LocalDateTime& now) {
  if (!armed.record) return;
  const char hhmm[5] = {static_cast<char>('0' + now.hour / 10), static_cast<char>('0' + now.hour % 10),
                        ':', static_cast<char>('0' + now.minute / 10),
                        static_cast<char>('0' + now.minute % 10)};
  ChangeDoor().exitinfo.set_time_of_creation(std::string_view(hhmm, sizeof hhmm));
  (void)OverwriteInHandler(armed.exitinfo_path, Door().exitinfo.data(), kExitInfoSize, Door().exitinfo_identity);
}

// The ending itself (the fault hook): the log line, the framework's copy of
// the caller's record written back, the activity file removed.
void EndAfterFault(int error_number, std::uint16_t segment, std::uint16_t offset) {
  const LocalDateTime now = LocalTimeInHandler(armed.utc_offset);
  // In the exit procedure's order: the log line, the record, the activity.
  WriteLog(error_number, segment, offset, now);
  WriteRecord(now);
  char native[kNativePathMax];
  if (ResolveInHandler(armed.activity_path, native)) RemoveInHandler(native);
}

}  // namespace

void ArmFaultEnding() {
  armed.record = Door().exitinfo_loaded;
  TakePath(armed.exitinfo_path, Door().exitinfo_path);
  (void)TakeHandlerPath(LogFilePath(), armed.log_path);
  (void)TakeHandlerPath(ActivityFileName(), armed.activity_path);
  armed.brief = Door().host_config.brief_log_lines();
  TakeText(armed.node, sizeof armed.node, PadLeft(NumberToText(Door().node_number), 2, '0'));
  RetakeFaultEndingMonths();
  armed.utc_offset = LocalUtcOffset();
  SetFaultHook(&EndAfterFault);
}

void RetakeFaultEndingMonths() {
  for (std::uint8_t m = 1; m <= 12; ++m) {
    // "07-Mar-95" in the caller's language: the three characters after the
    // day are the month's name, or a shorter name and what follows it.
    const std::string after_day = MonthName(m) + "-00";
    TakeText(armed.months[m - 1], sizeof armed.months[m - 1], after_day.substr(0, 3));
  }
}

void DisarmFaultEnding() {
  SetFaultHook(nullptr);
  armed = FaultEndingData{};
}

}  // namespace vorn
