#include "rafiles/online.h"

#include "platform/ending.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "rafiles/host_time.h"
#include "state/door_context.h"
#include "util/numbers.h"
#include "util/strings.h"

namespace vorn {

namespace {

constexpr std::size_t kActivityTextMax = 70;

std::string PageStatusPath() { return Door().ra_dir + "PageStat.RA"; }

}  // namespace

std::string ActivityFileName() {
  std::string dir = DirWithBackslash(Door().host_config.node_files_dir());
  if (dir.empty()) dir = Door().ra_dir;
  return dir + "UserDoes." + NumberToText(Door().node_number);
}

// The activity file lies in the directory every node writes. It is put in
// place whole under its name, never written through whatever is at the name
// (another node may have put a link there), and what the end of the call
// removes is a regular file at this node's name, never a link's target.
void WriteActivity(const std::string& text) {
  if (!Door().host_config.multi_line()) return;
  (void)ReplaceFile(ActivityFileName(), CutTo(text, kActivityTextMax) + "\r\n");
}

void ClearActivity() { (void)RemoveOwnFile(ActivityFileName()); }

std::uint8_t GetPageStatus() {
  TextFile f;
  if (f.OpenRead(PageStatusPath()) != 0) return 1;
  std::string line;
  int err = 0;
  f.ReadLine(line, &err);
  CheckIo(err);
  CheckIo(f.Close());
  std::int32_t value = 0;
  if (!ParseNumber(line, value)) return 1;
  return static_cast<std::uint8_t>(value);
}

void SetPageStatus(std::uint8_t n) {
  TextFile f;
  CheckIo(f.Create(PageStatusPath()));
  CheckIo(f.WriteLine(NumberToText(n)));
  CheckIo(f.Close());
}

bool SysopAvailable() {
  const int day = Sys().clock->Now().day_of_week;
  const std::uint8_t status = GetPageStatus();
  if (status == 2) return false;
  if (status == 3) return true;
  // Status 1, and any other number a newer host or a hand-edited file may
  // hold: the paging hours of the day decide, as for a missing file.
  const std::string start = Door().host_config.page_start(day);
  const std::string end = Door().host_config.page_end(day);
  const std::string now = TimeOfDay();
  if (start < end) return now > start && now < end;
  // The period runs past midnight, or start and end are the same time.
  return now > start || now < end;
}

std::string FlagSetText(std::uint8_t flags) {
  std::string text;
  for (unsigned v = flags; v != 0; v >>= 1) text += (v & 1) ? 'X' : '-';
  return PadRight(text, 8, '-');
}

}  // namespace vorn
