// Sixteen nodes of one multi-line host, each running the door program, all
// sharing one log that does not exist yet: their callers hang up at the same
// moment, and every node's line is in the log, whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "e2e/sample_host.h"

namespace vorn::test {
namespace {

namespace fs = std::filesystem;

constexpr int kNodes = 16;
constexpr std::size_t kUseronRecord = 214;
constexpr std::size_t kLogFileName = 1410;  // CONFIG.RA: str60

class SharedLogDoorTest : public SampleDoorTest {
 protected:
  // Node 1 is the sample's own; nodes 2 to 16 get a caller each, written by
  // the sample tool for that node and moved into this host.
  void WriteHost() {
    node_dir = NodeOf(1);
    WriteSample("--remote --multi-line --node 1");
    std::string useron = ReadFile(Ra() + "/USERON.BBS").substr(kUseronRecord, kUseronRecord);
    for (int n = 2; n <= kNodes; ++n) {
      TempDir other;
      const std::string command = std::string(VORN_BINARY_DIR) + "/sample_system " +
                                  other.path() + " --remote --multi-line --node " +
                                  std::to_string(n) + " --user 'Caller " + std::to_string(n) +
                                  "' >/dev/null";
      ASSERT_EQ(std::system(command.c_str()), 0) << command;
      fs::copy(other.File("RA/NODE" + std::to_string(n)), NodeOf(n));
      // The sample lists its caller second among three.
      useron += ReadFile(other.File("RA/USERON.BBS")).substr(kUseronRecord, kUseronRecord);
    }
    root.Write("RA/USERON.BBS", useron);
    // One log for all nodes, not there yet.
    const std::string log = Ra() + "/SHARED.LOG";
    ASSERT_LE(log.size(), 60u);
    Patch(Ra() + "/CONFIG.RA", kLogFileName, std::string(1, static_cast<char>(log.size())) + log);
  }
  std::string NodeOf(int n) const { return Ra() + "/NODE" + std::to_string(n); }
};

TEST_F(SharedLogDoorTest, SixteenNodesHangingUpAtOnceAllKeepTheirLineWhole) {
  ASSERT_NO_FATAL_FAILURE(WriteHost());
  // A few rounds, each with no log at first: the nodes race to create it.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    fs::remove(Ra() + "/SHARED.LOG");
    std::vector<std::unique_ptr<DoorProcess>> doors;
    for (int n = 1; n <= kNodes; ++n) doors.push_back(Start(NodeOf(n)));
    // Each door waits for its caller to take what it sends: all callers
    // read at once, until every bar is there.
    const std::time_t deadline = std::time(nullptr) + kTimeout / 1000;
    std::vector<bool> ready(kNodes, false);
    for (int waiting = kNodes; waiting > 0 && std::time(nullptr) < deadline;) {
      for (int n = 0; n < kNodes; ++n) {
        if (!ready[n] && doors[n]->WaitFor(kBarReady, 5)) {
          ready[n] = true;
          --waiting;
        }
      }
    }
    for (int n = 1; n <= kNodes; ++n) ASSERT_TRUE(ready[n - 1]) << "node " << n;
    for (auto& door : doors) door->HangUp();
    for (int n = 1; n <= kNodes; ++n) EXPECT_EQ(doors[n - 1]->Wait(kTimeout), 0) << "node " << n;

    const std::string log = Log("SHARED.LOG");
    const std::regex whole("> \\d\\d-[A-Z][a-z][a-z] \\d\\d:\\d\\d:\\d\\d RA(\\d\\d) Carrier lost\\.\r\n");
    std::map<int, int> lines_of;
    std::string rest = log;
    std::smatch m;
    while (std::regex_search(rest, m, whole, std::regex_constants::match_continuous)) {
      ++lines_of[std::stoi(m[1].str())];
      rest = m.suffix();
    }
    EXPECT_EQ(rest, "") << "a line that is not whole:\n" << log;
    for (int n = 1; n <= kNodes; ++n) EXPECT_EQ(lines_of[n], 1) << "node " << n << "\n" << log;
  }
}

}  // namespace
}  // namespace vorn::test
