#include "door/host_config.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "input/monitor.h"
#include "platform/ending.h"
#include "platform/files.h"
#include "state/door_context.h"
#include "state/host_records.h"
#include "term/text_device.h"
#include "util/strings.h"

namespace vorn {

namespace {

// Opens the file for reading with deny-write sharing from the start
// directory, else from the host directory.
bool OpenFromStartOrHost(DosFile& file, const StartOrHostPaths& paths) {
  for (const std::string& path : paths) {
    if (file.Open(path, FileAccess::Read, FileShare::DenyWrite) == 0) return true;
  }
  return false;
}

// Reads up to `size` bytes of an open file into `image` (a shorter file
// fills only the start) and closes it. A failing read is a run-time error.
void ReadImage(DosFile& file, std::uint8_t* image, std::size_t size) {
  std::size_t got = 0;
  const int error = file.Read(image, size, got);
  (void)file.Close();
  CheckIo(error);
}

}  // namespace

StartOrHostPaths ConfigRaPaths() { return {Door().start_dir + "Config.Ra", Door().ra_dir + "Config.RA"}; }
StartOrHostPaths ModemRaPaths() { return {Door().start_dir + "Modem.Ra", Door().ra_dir + "Modem.RA"}; }
StartOrHostPaths LimitsRaPaths() { return {Door().start_dir + "LIMITS.RA", Door().ra_dir + "LIMITS.RA"}; }

void PresetHostConfigColours() {
  ChangeDoor().host_config.SetU8(1522, 7);
  ChangeDoor().host_config.set_status_colour_bg(7);
  ChangeDoor().host_config.SetU8(1527, 15);
  ChangeDoor().host_config.set_chat_colour_fg(7);
  ChangeDoor().host_config.SetU8(1543, 15);
  ChangeDoor().host_config.SetU8(2586, 15);
  ChangeDoor().host_config.SetU8(2953, 15);
}

void ReadHostConfig() {
  if (ReadConfigRa()) ReadModemRa();
}

bool ReadConfigRa() {
  DosFile config;
  if (OpenFromStartOrHost(config, ConfigRaPaths())) {
    ReadImage(config, ChangeDoor().host_config.data(), kHostConfigSize);
    ChangeDoor().host_config_read = true;
  } else {
    OutWriteEndingLn("\xFE Error opening CONFIG.RA!");
  }

  ChangeDoor().ra_dir = DirWithBackslash(Door().host_config.system_dir());
  if (!Door().host_config.multi_line()) ChangeDoor().exitinfo_path = ExpandPath(Door().ra_dir + "EXITINFO.BBS");

  if (Door().host_config.config_version() < 0x0200) {
    ChangeDoor().bbs_type = kBbsNone;
    return false;
  }
  return true;
}

void ReadModemRa() {
  DosFile modem;
  if (!OpenFromStartOrHost(modem, ModemRaPaths())) {
    OutWriteLn("\xFE Error opening MODEM.RA");
    return;
  }
  ReadImage(modem, ChangeDoor().modem_config.data(), kModemConfigSize);
  ChangeDoor().modem_config_read = true;
}

void ApplySecurityLimits(std::uint16_t new_level) {
  const ExitInfoRecord& e = Door().exitinfo;
  DosFile limits;
  if (OpenFromStartOrHost(limits, LimitsRaPaths())) {
    LimitsRecord best;  // all zero: no record applies
    LimitsRecord record;
    for (;;) {
      std::size_t got = 0;
      const int error = limits.Read(record.data(), kLimitsRecordSize, got);
      if (error != 0) (void)limits.Close();
      CheckIo(error);
      // A trailing piece shorter than a record is no record: it is ignored,
      // as a host that cut the file short would not mean a level by it.
      if (got < kLimitsRecordSize) break;
      if (record.security() > best.security() && record.security() <= new_level) best = record;
    }
    (void)limits.Close();

    const std::int32_t limit = best.daily_time();
    const std::int32_t used = e.minutes_used_today();
    // A negative count of minutes used could take the difference past what
    // the 16-bit field holds; it is held at the largest value instead of
    // wrapping round to no time at all.
    SetTimeLeft(limit > used ? static_cast<std::uint16_t>(std::min<std::int32_t>(limit - used, 0xFFFF))
                             : 1);
    ChangeDoor().exitinfo.set_download_limit_kb(best.DownloadLimitFor(e.baud_rate()));
  }
  SetSecurityLevel(new_level);
}

void SetSecurityLevel(std::uint16_t level) { ChangeDoor().exitinfo.set_security_level(level); }

}  // namespace vorn
