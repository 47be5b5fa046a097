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

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <ctime>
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

constexpr std::size_t kPathMax = 4096;

// Everything the ending needs, taken down while the door runs normally.
struct FaultEndingData {
  bool record = false;  // the caller's record was read: it goes back
  char exitinfo_path[kPathMax] = {};
  char log_path[kPathMax] = {};
  char activity_path[kPathMax] = {};
  bool brief = false;
  char node[4] = {};  // the node number, two digits or more
  char months[12][4] = {};  // the first three characters of each month's name
  long utc_offset = 0;  // seconds east of UTC, when armed
};

FaultEndingData armed;
// The record as it goes back: static, as nothing may be allocated then.
ExitInfoRecord record_copy;

// Copies a resolved native path; a path that does not fit stays empty.
void TakePath(char (&to)[kPathMax], const std::string& path) {
  to[0] = '\0';
  int error = 0;
  const std::string native = path.empty() ? std::string() : ResolvePath(path, &error);
  if (error != 0 || native.empty() || native.size() >= kPathMax) return;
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

// The local date and time from the clock and the offset taken when armed
// (localtime is no call for a signal handler). Days to a civil date as in
// Howard Hinnant's algorithm.
struct Clock {
  int month, day, hour, minute, second;
};

Clock LocalNow() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  const long long local = static_cast<long long>(ts.tv_sec) + armed.utc_offset;
  long long days = local / 86400;
  long long secs = local % 86400;
  if (secs < 0) {
    secs += 86400;
    --days;
  }
  const long long z = days + 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  Clock c{};
  c.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  c.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  c.hour = static_cast<int>(secs / 3600);
  c.minute = static_cast<int>(secs / 60 % 60);
  c.second = static_cast<int>(secs % 60);
  return c;
}

// Opens a file the ending writes to without waiting on it: only a regular
// file (or, for the log, a device such as /dev/null) is written.
int OpenForEnding(const char* path, int flags) {
  if (path[0] == '\0') return -1;
  const int fd = open(path, flags | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) return -1;
  struct stat st;
  const bool log = (flags & O_APPEND) != 0;
  if (fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || (log && S_ISCHR(st.st_mode)))) {
    close(fd);
    return -1;
  }
  return fd;
}

void WriteLog(int number, std::uint16_t segment, std::uint16_t offset, const Clock& now) {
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
  const int fd = OpenForEnding(armed.log_path, O_WRONLY | O_APPEND | O_CREAT);
  if (fd < 0) return;
  // One write at the end, as every log line goes in.
  const ssize_t w = write(fd, line.bytes, line.n);
  (void)w;
  close(fd);
}

// The framework's copy goes back in place, the file never cut (as the exit
// procedure writes it), with the time of the end as its time of creation.
void WriteRecord(const Clock& now) {
  if (!armed.record) return;
  ExitInfoRecord& copy = record_copy;
  copy = door.exitinfo;
  const char hhmm[5] = {static_cast<char>('0' + now.hour / 10), static_cast<char>('0' + now.hour % 10),
                        ':', static_cast<char>('0' + now.minute / 10),
                        static_cast<char>('0' + now.minute % 10)};
  copy.set_time_of_creation(std::string_view(hhmm, sizeof hhmm));
  const int fd = OpenForEnding(armed.exitinfo_path, O_RDWR);
  if (fd < 0) return;
  // Deny-all as the exit procedure opens it, where the lock can be had; the
  // host waits for the door, so no one else is reading it now.
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fcntl(fd, F_OFD_SETLK, &fl);
  std::size_t done = 0;
  while (done < kExitInfoSize) {
    const ssize_t w = pwrite(fd, copy.data() + done, kExitInfoSize - done,
                             static_cast<off_t>(done));
    if (w <= 0) break;
    done += static_cast<std::size_t>(w);
  }
  close(fd);
}

// The ending itself (the fault hook): the log line, the framework's copy of
// the caller's record written back, the activity file removed.
void EndAfterFault(int error_number, std::uint16_t segment, std::uint16_t offset) {
  const Clock now = LocalNow();
  // In the exit procedure's order: the log line, the record, the activity.
  WriteLog(error_number, segment, offset, now);
  WriteRecord(now);
  if (armed.activity_path[0] != '\0') unlink(armed.activity_path);
}

}  // namespace

void ArmFaultEnding() {
  armed.record = door.exitinfo_loaded;
  TakePath(armed.exitinfo_path, door.exitinfo_path);
  TakePath(armed.log_path, LogFilePath());
  TakePath(armed.activity_path, ActivityFileName());
  armed.brief = door.host_config.brief_log_lines();
  TakeText(armed.node, sizeof armed.node, PadLeft(NumberToText(door.node_number), 2, '0'));
  for (int m = 1; m <= 12; ++m) {
    // "07-Mar-95" in the caller's language: the month's name is its middle.
    const std::string date = FormatDate(PadLeft(NumberToText(m), 2, '0') + "-01-00", 4);
    TakeText(armed.months[m - 1], sizeof armed.months[m - 1], date.size() > 3 ? date.substr(3, 3) : "");
  }
  const time_t now = time(nullptr);
  tm local{};
  armed.utc_offset = localtime_r(&now, &local) != nullptr ? local.tm_gmtoff : 0;
  SetFaultHook(&EndAfterFault);
}

void DisarmFaultEnding() {
  SetFaultHook(nullptr);
  armed = FaultEndingData{};
}

}  // namespace vorn
