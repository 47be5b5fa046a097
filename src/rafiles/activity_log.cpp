#include "rafiles/activity_log.h"

#include "platform/files.h"
#include "rafiles/host_time.h"
#include "rafiles/language.h"
#include "state/door_context.h"
#include "util/strings.h"

namespace vorn {

std::string LogFileName() { return Door().host_config.log_file_name(); }

std::string LogFilePath() {
  std::string path = UpCase(LogFileName());
  const std::size_t at = path.find("*N");
  if (at != std::string::npos) path.replace(at, 2, NumberToText(Door().node_number));
  return path;
}

void WriteLogLine(const std::string& text) {
  const bool brief = Door().host_config.brief_log_lines();
  std::string line = "> ";
  if (!brief) line += CutTo(FormatDate(TodayDate(), 4), 6) + " ";
  line += TimeOfDay(true) + " ";
  if (brief) {
    line += " ";
  } else {
    line += "RA" + PadLeft(NumberToText(Door().node_number), 2, '0') + " ";
  }
  line += text;

  // One open-write-close cycle per line, so that nodes sharing the log do
  // not hold it. A missing log is created, but never cut: another node may
  // have created it a moment before. The line goes in whole or not at all,
  // and a log that cannot be written is left alone without a word.
  (void)AppendLine(LogFilePath(), line);
}

}  // namespace vorn
