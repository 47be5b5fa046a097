// The door's own readers on the sample host system.
#include <gtest/gtest.h>

#include <string>

#include "door/door_context.h"
#include "door/host_config.h"
#include "support/door_test.h"
#include "support/temp_dir.h"
#include "tool_run.h"

namespace vorn::test {
namespace {

class DoorOnSampleTest : public DoorTest {
 protected:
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
  ASSERT_LT(used, 60);
  // Level 75 takes the level-50 record: 60 minutes a day, and the limit of
  // the other speeds at 33600 bps.
  ApplySecurityLimits(75);
  EXPECT_EQ(door.exitinfo.security_level(), 75);
  EXPECT_EQ(door.exitinfo.time_left(), 60 - used);
  const std::string limits = tmp.Read("bbs/RA/LIMITS.RA");
  const auto u16 = [&](std::size_t off) {
    return static_cast<unsigned>(static_cast<unsigned char>(limits[off]) |
                                 (static_cast<unsigned char>(limits[off + 1]) << 8));
  };
  ASSERT_EQ(u16(2 * 80), 50u);
  EXPECT_EQ(door.exitinfo.download_limit_kb(), u16(2 * 80 + 24));
}

}  // namespace
}  // namespace vorn::test
