// The door's own readers on the sample host system.
#include <gtest/gtest.h>

#include <string>

#include "door/host_config.h"
#include "door/startup.h"
#include "rafiles/activity_log.h"
#include "rafiles/language.h"
#include "rafiles/language_defaults.h"
#include "support/door_state.h"
#include "support/door_test.h"
#include "support/temp_dir.h"
#include "tool_run.h"

namespace vorn::test {
namespace {

// Each test has the sample tool write a host system into a temporary directory, points the shared
// door state at it and checks what the door's readers make of it. The order matters: Make writes
// the files, then the test sets start_dir and ra_dir, and ReadHostConfig runs after that. Where a
// test needs the session record, it copies EXITINFO.BBS into door.exitinfo before calling the code
// that works on it.
class DoorOnSampleTest : public DoorTest {
 protected:
  // The root goes ahead of the options, so Make({"--remote"}) runs the tool with the bbs path and
  // then --remote.
  void Make(const std::vector<std::string>& options) {
    std::vector<std::string> args = {root()};
    args.insert(args.end(), options.begin(), options.end());
    const ToolResult r = RunTool(SampleSystemTool(), args, true);
    ASSERT_EQ(r.status, 0) << r.out;
  }
  std::string root() const { return tmp.File("bbs"); }
  TempDir tmp;
};

TEST_F(DoorOnSampleTest, SingleLineHostIsFoundFromTheEnvironmentDirectory) {
  Make({});
  door.start_dir = root() + "/door/";
  door.ra_dir = root() + "/RA/";
  ReadHostConfig();
  EXPECT_TRUE(door.host_config_read);
  EXPECT_EQ(door.bbs_type, kBbsRemoteAccess);
  EXPECT_EQ(door.ra_dir, root() + "/RA/");
  EXPECT_EQ(door.exitinfo_path, root() + "/RA/EXITINFO.BBS");
  EXPECT_TRUE(door.modem_config_read);
  EXPECT_EQ(door.modem_config.error_free_suffix(), "/ARQ");
  EXPECT_EQ(door.host_config.node_files_dir(), root() + "/RA/SEMA/");
  EXPECT_EQ(LogFileName(), root() + "/RA/RA.LOG");
}

TEST_F(DoorOnSampleTest, MultiLineKeepsTheNodeDirectorysExitInfo) {
  Make({"--multi-line", "--node", "2"});
  door.start_dir = root() + "/RA/NODE2/";
  door.ra_dir = root() + "/RA/";
  // Set before the read on purpose: the check below shows that ReadHostConfig leaves this path
  // alone on a multi-line host, while the single-line test sets no path and expects the one under
  // RA/.
  door.exitinfo_path = root() + "/RA/NODE2/EXITINFO.BBS";
  ReadHostConfig();
  EXPECT_TRUE(door.host_config.multi_line());
  EXPECT_EQ(door.exitinfo_path, root() + "/RA/NODE2/EXITINFO.BBS");
}

TEST_F(DoorOnSampleTest, SecurityLimitsFromTheSampleLimits) {
  Make({"--remote"});
  door.start_dir = root() + "/door/";
  door.ra_dir = root() + "/RA/";
  ReadHostConfig();
  const std::string e = tmp.Read("bbs/RA/EXITINFO.BBS");
  std::copy(e.begin(), e.end(), door.exitinfo.bytes.begin());
  const std::int16_t used = door.exitinfo.minutes_used_today();
  // Keeps the expected time left above zero: with 20 minutes used, 60 - 20 gives 40.
  ASSERT_LT(used, 60);
  // Level 75 takes the level-50 record: 60 minutes a day, and the limit of
  // the other speeds at 33600 bps.
  ApplySecurityLimits(75);
  EXPECT_EQ(door.exitinfo.security_level(), 75);
  EXPECT_EQ(door.exitinfo.time_left(), 60 - used);
  const std::string limits = tmp.Read("bbs/RA/LIMITS.RA");
  // Joins two bytes, low byte first: 0x32 0x00 reads as 50. The casts to unsigned char keep bytes
  // from 0x80 up from turning negative.
  const auto u16 = [&](std::size_t off) {
    return static_cast<unsigned>(static_cast<unsigned char>(limits[off]) |
                                 (static_cast<unsigned char>(limits[off + 1]) << 8));
  };
  // Records are 80 bytes long, so offset 160 starts the third one. Its level is asserted first, so
  // that the limit read at 160 + 24 = 184 is known to belong to level 50.
  ASSERT_EQ(u16(2 * 80), 50u);
  EXPECT_EQ(door.exitinfo.download_limit_kb(), u16(2 * 80 + 24));
}

TEST_F(DoorOnSampleTest, LanguageTextsOfTheSampleAreTheDefaultsWithTheirColours) {
  Make({});
  door.start_dir = root() + "/door/";
  door.ra_dir = root() + "/RA/";
  ReadHostConfig();
  const std::string e = tmp.Read("bbs/RA/EXITINFO.BBS");
  std::copy(e.begin(), e.end(), door.exitinfo.bytes.begin());
  LoadLanguage();
  EXPECT_EQ(door.exitinfo.language_number(), 1);
  EXPECT_EQ(Language().language_record.name(), "English");
  EXPECT_EQ(Language().language_text_count, 653);
  // Every text with a default reads as that default once its colour prefix
  // is taken out again.
  int coloured = 0, after_blank = 0;
  for (int n = 1; n <= 653; ++n) {
    const std::string def = DefaultLanguageText(static_cast<std::uint16_t>(n));
    if (def.empty()) continue;
    std::string text = GetLanguageText(static_cast<std::uint16_t>(n));
    // In text 68, "YN= `A14:Continue?", the prefix starts at 4 and its colon is at 8, so 5
    // characters go and "YN= Continue?" is left. As 4 is above 0, the text also counts in
    // after_blank.
    const auto at = text.find("`A");
    if (at != std::string::npos) {
      ++coloured;
      if (at > 0) ++after_blank;
      text.erase(at, text.find(':', at) - at + 1);
    }
    EXPECT_EQ(text, def) << n;
  }
  EXPECT_GT(coloured, 10);
  EXPECT_GT(after_blank, 5);  // texts with the 0xFF marker
  EXPECT_EQ(GetLanguageText(68), "YN= `A14:Continue? [Yes/no/=]");
  for (int n : {72, 73, 473}) EXPECT_FALSE(GetLanguageText(static_cast<std::uint16_t>(n)).empty()) << n;
  CloseLanguage();
}

}  // namespace
}  // namespace vorn::test
