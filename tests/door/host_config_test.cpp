// Reading CONFIG.RA and MODEM.RA, and the limits of LIMITS.RA for a new
// security level.
#include "door/host_config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "platform/files.h"
#include "state/host_records.h"
#include "support/door_state.h"
#include "support/door_test.h"
#include "support/temp_dir.h"

namespace vorn {
namespace {

using test::DoorTest;
using test::TempDir;

// Returns the whole screen with a line break after each row, so a search cannot match text that
// runs from one row into the next. Bytes above 127, such as the \xFE of the messages, are kept as
// they are.
std::string ScreenText() {
  std::string text;
  const ScreenBuffer& s = Console().screen;
  for (int r = 0; r < kScreenRows; ++r) {
    for (int c = 0; c < kScreenColumns; ++c) text += static_cast<char>(s.Char(r, c));
    text += '\n';
  }
  return text;
}

// Turns a record into file contents byte for byte, zero bytes included, which a C string would cut
// short.
template <class R>
std::string Bytes(const R& r) {
  return std::string(r.bytes.begin(), r.bytes.end());
}

// Gives each test two directories, the door's and the host's, so that a file placed in one or in
// both shows which copy is read. Both paths get a closing slash, the form in which ReadHostConfig
// leaves door.ra_dir.
class HostConfigTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    door.start_dir = start.path() + "/";
    door.ra_dir = host.path() + "/";
  }

  // A CONFIG.RA image naming `system_dir`, of version `version`.
  static HostConfig Config(const std::string& system_dir, std::uint16_t version = 0x0200,
                           bool multi_line = false) {
    // The default version 0x0200 is the lowest one accepted, and the default of a single line
    // makes ReadHostConfig take EXITINFO.BBS from the system directory.
    HostConfig c;
    c.set_config_version(version);
    c.set_system_dir(system_dir);
    c.set_multi_line(multi_line);
    return c;
  }

  // Sets one field near the start of the image and one far behind it, so a short file can hold the
  // first without the second.
  static ModemConfig Modem(const std::string& suffix) {
    ModemConfig m;
    m.set_send_break(true);
    m.set_error_free_suffix(suffix);
    return m;
  }

  static LimitsRecord Limits(std::uint16_t level, std::uint16_t minutes, std::uint16_t base) {
    LimitsRecord r;
    r.set_security(level);
    r.set_daily_time(minutes);
    // Each of the twelve download limits is the base plus its own offset, so a result tells which
    // record and which column it came from: 2008 is offset 8 of the record with base 2000.
    for (std::size_t off = 4; off <= 26; off += 2) r.SetU16(off, static_cast<std::uint16_t>(base + off));
    // A filler that is not zero makes a read beyond the limits show up in the results.
    for (std::size_t off = 28; off < 80; ++off) r.bytes[off] = 0xEE;  // not used
    return r;
  }

  // The file is just the records one after another, with no header.
  static std::string LimitsFile(const std::vector<LimitsRecord>& records) {
    std::string out;
    for (const auto& r : records) out += Bytes(r);
    return out;
  }

  TempDir start;  // the directory the door started in
  TempDir host;   // the host's system directory
};

// Comparing the complete image, not just the seven bytes, also catches a preset written to a wrong
// offset.
TEST_F(HostConfigTest, PresetColours) {
  PresetHostConfigColours();
  const struct {
    std::size_t off;
    std::uint8_t value;
  } presets[] = {{1522, 7}, {1525, 7}, {1527, 15}, {1528, 7}, {1543, 15}, {2586, 15}, {2953, 15}};
  HostConfig expect;
  for (const auto& p : presets) expect.bytes[p.off] = p.value;
  EXPECT_EQ(door.host_config, expect);  // nothing else is touched
}

// The two copies differ in version and system directory, so reading the host's would show as
// 0x0200 and /elsewhere. MODEM.RA is then found through the system directory that the first copy
// names.
TEST_F(HostConfigTest, StartDirectoryCopyIsReadFirst) {
  start.Write("Config.Ra", Bytes(Config(host.path(), 0x0203)));
  HostConfig other = Config("/elsewhere", 0x0200);
  host.Write("Config.RA", Bytes(other));
  host.Write("Modem.RA", Bytes(Modem("/ARQ")));
  ReadHostConfig();
  EXPECT_TRUE(door.host_config_read);
  EXPECT_EQ(door.host_config.config_version(), 0x0203);
  EXPECT_EQ(door.ra_dir, host.path() + "/");
  EXPECT_EQ(door.bbs_type, kBbsRemoteAccess);
  EXPECT_TRUE(door.modem_config_read);
  EXPECT_EQ(door.modem_config.error_free_suffix(), "/ARQ");
  EXPECT_TRUE(door.modem_config.send_break());
}

// The copies carry different versions, 0x0203 at the start and 0x0202 at the host, so the version
// read tells which file was opened. The blocks close the competing file before the next case.
TEST_F(HostConfigTest, OpensWithDenyWriteSharing) {
  start.Write("CONFIG.RA", Bytes(Config(host.path(), 0x0203)));
  host.Write("CONFIG.RA", Bytes(Config(host.path(), 0x0202)));
  host.Write("MODEM.RA", Bytes(Modem("/ARQ")));
  {
    // Another reader that denies writing does not keep the door out.
    DosFile other;
    ASSERT_EQ(other.Open(start.File("CONFIG.RA"), FileAccess::Read, FileShare::DenyWrite), 0);
    ReadHostConfig();
    EXPECT_EQ(door.host_config.config_version(), 0x0203);
  }
  {
    // A writer holding the start directory's copy for itself: the door
    // falls back to the host directory's.
    DosFile writer;
    ASSERT_EQ(writer.Open(start.File("CONFIG.RA"), FileAccess::ReadWrite, FileShare::DenyAll), 0);
    // The read above has set ra_dir from the file, so the fallback directory is put back before
    // the second read.
    door.ra_dir = host.path() + "/";
    ReadHostConfig();
    EXPECT_EQ(door.host_config.config_version(), 0x0202);
  }
}

TEST_F(HostConfigTest, HostDirectoryCopyAndNamesInOtherLetterCase) {
  // Neither file is in the start directory; both are in the host's, in
  // letter cases other than the names opened.
  HostConfig c = Config(host.path() + "/");
  c.set_sysop_title("The Boss");
  host.Write("CONFIG.RA", Bytes(c));
  host.Write("modem.ra", Bytes(Modem("/V42")));
  ReadHostConfig();
  EXPECT_TRUE(door.host_config_read);
  EXPECT_EQ(door.host_config.sysop_title(), "The Boss");
  EXPECT_EQ(door.modem_config.error_free_suffix(), "/V42");
  // Not finding the start directory's copy is no error as long as the host's can be opened.
  EXPECT_EQ(ScreenText().find("Error opening"), std::string::npos);
}

// 0x01FF and 0x0200 are the two sides of the limit. A refused version still counts as read, but
// leaves the door without a host type.
TEST_F(HostConfigTest, VersionTest) {
  const struct {
    std::uint16_t version;
    bool accepted;
  } cases[] = {{0x01FF, false}, {0x0200, true}, {0x0203, true}, {0x0000, false}, {0x0300, true}};
  for (const auto& c : cases) {
    // ReadHostConfig changes all of these, so they are set back for each row; otherwise an
    // accepted version would leave its modem data to the next one.
    door.start_dir = start.path() + "/";
    door.ra_dir = host.path() + "/";
    door.bbs_type = kBbsRemoteAccess;
    door.modem_config_read = false;
    door.modem_config = ModemConfig{};
    start.Write("CONFIG.RA", Bytes(Config(host.path(), c.version)));
    host.Write("MODEM.RA", Bytes(Modem("/ARQ")));
    ReadHostConfig();
    EXPECT_TRUE(door.host_config_read) << c.version;
    EXPECT_EQ(door.bbs_type, c.accepted ? kBbsRemoteAccess : kBbsNone) << c.version;
    // An old version stops before MODEM.RA.
    EXPECT_EQ(door.modem_config_read, c.accepted) << c.version;
    EXPECT_EQ(door.modem_config.error_free_suffix(), c.accepted ? "/ARQ" : "") << c.version;
  }
}

// A file of another length than the image is accepted: what it has is copied over the start, and
// what it lacks keeps its earlier value.
TEST_F(HostConfigTest, ShorterFileFillsOnlyTheStartLongerIsReadToTheImage) {
  PresetHostConfigColours();
  const HostConfig preset = door.host_config;
  HostConfig c = Config(host.path());
  // A mark inside the first 1500 bytes, to show that the short file was copied over the presets.
  c.bytes[1000] = 0x42;
  // Short: the file ends before the status colours; the presets stay.
  start.Write("CONFIG.RA", Bytes(c).substr(0, 1500));
  host.Write("MODEM.RA", Bytes(Modem("x")));
  ReadHostConfig();
  EXPECT_TRUE(door.host_config_read);
  HostConfig expect = preset;
  std::copy_n(c.bytes.begin(), 1500, expect.bytes.begin());
  EXPECT_EQ(door.host_config, expect);
  // The background colour lies at byte 1525, behind the 1500 bytes of the file, so it keeps its
  // preset of 7.
  EXPECT_EQ(door.host_config.status_colour_bg(), 7);

  // Long: only the image's 6331 bytes are read.
  door.host_config = preset;
  // The 500 extra bytes must neither reach the image nor make the read fail.
  start.Write("CONFIG.RA", Bytes(c) + std::string(500, '\x77'));
  ReadHostConfig();
  EXPECT_EQ(door.host_config, c);
}

TEST_F(HostConfigTest, ShortModemFileFillsOnlyTheStart) {
  start.Write("CONFIG.RA", Bytes(Config(host.path())));
  const ModemConfig m = Modem("/ARQ");
  // Eleven bytes are offsets 0 to 10 and send_break is at 10, while the suffix at 843 is out of
  // reach and stays empty.
  host.Write("MODEM.RA", Bytes(m).substr(0, 11));  // up to send_break
  ReadHostConfig();
  EXPECT_TRUE(door.modem_config_read);
  EXPECT_TRUE(door.modem_config.send_break());
  EXPECT_EQ(door.modem_config.error_free_suffix(), "");
}

// Unlike CONFIG.RA, this file is optional: the host type stays set, and the one message names
// MODEM.RA alone.
TEST_F(HostConfigTest, MissingModemFileGivesAMessageAndAZeroImage) {
  start.Write("CONFIG.RA", Bytes(Config(host.path())));
  ReadHostConfig();
  EXPECT_EQ(door.bbs_type, kBbsRemoteAccess);  // the door goes on
  EXPECT_FALSE(door.modem_config_read);
  EXPECT_EQ(door.modem_config, ModemConfig{});
  EXPECT_NE(ScreenText().find("\xFE Error opening MODEM.RA"), std::string::npos);
  EXPECT_EQ(ScreenText().find("CONFIG.RA"), std::string::npos);
}

// MODEM.RA exists here but is not tried: without CONFIG.RA the read stops after its message and
// the host type becomes none.
TEST_F(HostConfigTest, MissingConfigFileGivesAMessageAndNoHost) {
  host.Write("MODEM.RA", Bytes(Modem("/ARQ")));
  ReadHostConfig();
  EXPECT_FALSE(door.host_config_read);
  EXPECT_EQ(door.bbs_type, kBbsNone);
  EXPECT_FALSE(door.modem_config_read);
  EXPECT_NE(ScreenText().find("\xFE Error opening CONFIG.RA!"), std::string::npos);
  EXPECT_EQ(ScreenText().find("MODEM.RA"), std::string::npos);
}

TEST_F(HostConfigTest, SingleLineTakesExitInfoFromTheHostDirectory) {
  door.exitinfo_path = start.path() + "/EXITINFO.BBS";
  // The blanks around the directory must be trimmed before the slash and the file name are added,
  // or the paths below would not match.
  start.Write("CONFIG.RA", Bytes(Config("  " + host.path() + "  ")));
  host.Write("MODEM.RA", Bytes(Modem("")));
  ReadHostConfig();
  EXPECT_EQ(door.ra_dir, host.path() + "/");
  EXPECT_EQ(door.exitinfo_path, host.path() + "/EXITINFO.BBS");

  // Several lines: the start directory's stays.
  door.exitinfo_path = start.path() + "/EXITINFO.BBS";
  // With several lines, the EXITINFO.BBS in the start directory is the one kept, so its path must
  // not be moved to the host.
  start.Write("CONFIG.RA", Bytes(Config(host.path(), 0x0200, true)));
  ReadHostConfig();
  EXPECT_EQ(door.exitinfo_path, start.path() + "/EXITINFO.BBS");
}

// A path written in DOS form is closed with a backslash where the other tests get a slash.
TEST_F(HostConfigTest, DosSystemDirectoryTakesABackslash) {
  start.Write("CONFIG.RA", Bytes(Config("C:\\RA")));
  ReadHostConfig();
  EXPECT_EQ(door.ra_dir, "C:\\RA\\");
}

// --- LIMITS.RA ---------------------------------------------------------------

class SecurityLimitsTest : public HostConfigTest {
 protected:
  // The starting values differ from the limits used below, so a value left alone can be told from
  // one that was set. With no minutes used, the time left equals the daily limit.
  void SetUp() override {
    HostConfigTest::SetUp();
    door.exitinfo.set_security_level(20);
    door.exitinfo.set_time_left(33);
    door.exitinfo.set_download_limit_kb(444);
    door.exitinfo.set_minutes_used_today(0);
  }
};

// The records are out of order on purpose. Level 75 passes 10 and 50 and not 100, and the answer
// 50 comes last, so a search that stops at the first match or at the first higher level would
// fail.
TEST_F(SecurityLimitsTest, TakesTheHighestLevelNotAboveTheNewOne) {
  host.Write("LIMITS.RA", LimitsFile({Limits(10, 20, 1000), Limits(100, 90, 3000), Limits(50, 60, 2000)}));
  door.exitinfo.set_baud_rate(2400);
  ApplySecurityLimits(75);
  EXPECT_EQ(door.exitinfo.security_level(), 75);
  EXPECT_EQ(door.exitinfo.time_left(), 60);
  EXPECT_EQ(door.exitinfo.download_limit_kb(), 2000 + 8);
}

TEST_F(SecurityLimitsTest, ExactLevelAndLevelAboveAll) {
  host.Write("LIMITS.RA", LimitsFile({Limits(10, 20, 1000), Limits(50, 60, 2000), Limits(100, 90, 3000)}));
  ApplySecurityLimits(100);
  EXPECT_EQ(door.exitinfo.time_left(), 90);
  // The highest 16-bit level still takes the record for 100, while the caller keeps the level
  // asked for.
  ApplySecurityLimits(65535);
  EXPECT_EQ(door.exitinfo.time_left(), 90);
  EXPECT_EQ(door.exitinfo.security_level(), 65535);
}

// With no matching record the limits count as zero. The download limit becomes 0, but the time
// left does not go below 1 minute.
TEST_F(SecurityLimitsTest, LevelBelowEveryRecordTakesNone) {
  host.Write("LIMITS.RA", LimitsFile({Limits(10, 20, 1000), Limits(50, 60, 2000), Limits(100, 90, 3000)}));
  ApplySecurityLimits(5);
  EXPECT_EQ(door.exitinfo.security_level(), 5);
  EXPECT_EQ(door.exitinfo.time_left(), 1);
  EXPECT_EQ(door.exitinfo.download_limit_kb(), 0);
}

// From a limit of 60, 45 minutes used leave 15, and 60 or more leave 1 rather than zero or less. A
// negative count adds time: -5 gives 65.
TEST_F(SecurityLimitsTest, TimeLeftIsTheLimitLessTheMinutesUsed) {
  host.Write("LIMITS.RA", LimitsFile({Limits(50, 60, 2000)}));
  const struct {
    std::int16_t used;
    std::uint16_t left;
  } cases[] = {{0, 60}, {45, 15}, {59, 1}, {60, 1}, {61, 1}, {500, 1}, {-5, 65}};
  for (const auto& c : cases) {
    door.exitinfo.set_minutes_used_today(c.used);
    ApplySecurityLimits(50);
    EXPECT_EQ(door.exitinfo.time_left(), c.left) << c.used;
  }
}

// 65535 less -10 is 65545, which would wrap to 9 in 16 bits; the result is held at 65535 instead.
TEST_F(SecurityLimitsTest, NegativeMinutesUsedDoNotWrapTheTimeLeft) {
  host.Write("LIMITS.RA", LimitsFile({Limits(50, 65535, 0)}));
  door.exitinfo.set_minutes_used_today(-10);
  ApplySecurityLimits(50);
  EXPECT_EQ(door.exitinfo.time_left(), 65535);
}

// The speed picks the column, seen here as the offset added to 2000. 33600 shares the column of
// 38400, and a speed of 0 has a column of its own at 26.
TEST_F(SecurityLimitsTest, DownloadLimitBySpeed) {
  host.Write("LIMITS.RA", LimitsFile({Limits(50, 60, 2000)}));
  const struct {
    std::uint16_t baud;
    std::uint16_t off;
  } cases[] = {{38400, 24}, {0, 26}, {300, 4}, {19200, 22}, {14400, 18}, {33600, 24}};
  for (const auto& c : cases) {
    door.exitinfo.set_baud_rate(c.baud);
    ApplySecurityLimits(50);
    EXPECT_EQ(door.exitinfo.download_limit_kb(), 2000 + c.off) << c.baud;
  }
}

// Level 60 would beat 50 for a caller of level 75, so counting the fragment would give 77 minutes
// instead of 60.
TEST_F(SecurityLimitsTest, TrailingPartialRecordIsIgnored) {
  // The last 40 bytes look like the start of a record for level 60; being
  // no whole record, they do not count.
  const std::string partial = Bytes(Limits(60, 77, 5000)).substr(0, 40);
  host.Write("LIMITS.RA", LimitsFile({Limits(10, 20, 1000), Limits(50, 60, 2000)}) + partial);
  ApplySecurityLimits(75);
  EXPECT_EQ(door.exitinfo.time_left(), 60);
  EXPECT_EQ(door.exitinfo.security_level(), 75);
}

// The same level in both files with different times, so 45 can come only from the start directory.
TEST_F(SecurityLimitsTest, StartDirectoryCopyFirst) {
  start.Write("LIMITS.RA", LimitsFile({Limits(50, 45, 2000)}));
  host.Write("LIMITS.RA", LimitsFile({Limits(50, 90, 3000)}));
  ApplySecurityLimits(50);
  EXPECT_EQ(door.exitinfo.time_left(), 45);
}

// The complete record is compared, so a missing file must not zero the time left or the download
// limit.
TEST_F(SecurityLimitsTest, MissingFileChangesOnlyTheSecurityLevel) {
  const ExitInfoRecord before = door.exitinfo;
  ApplySecurityLimits(75);
  ExitInfoRecord expect = before;
  expect.set_security_level(75);
  EXPECT_EQ(door.exitinfo, expect);
}

}  // namespace
}  // namespace vorn
