// The sample host system for tests that run the door program on it: the
// host written by tools/sample_system, the door started as the host would
// start it, the caller scripted on the line, and checks of what the door
// left in the host's files.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cctype>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/door_process.h"
#include "support/temp_dir.h"

namespace vorn::test {

namespace fs = std::filesystem;

inline constexpr int kMenuRecord = 464;
inline constexpr int kTimeOfCreation = 1307;  // str5, 6 bytes
inline constexpr int kNetmailCredit = 681;    // i32
inline constexpr int kStatusLinePage = 2263;  // u8
inline constexpr int kTimeout = 20000;        // ms, for anything the door should do at once

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes the sample host in `root` with the door program in its door folder.
inline void WriteSampleHost(const std::string& root, const std::string& options = "--remote") {
  const std::string command = std::string(VORN_BINARY_DIR) + "/sample_system " + root + " --door " +
                              VORN_BINARY_DIR + "/valdorin " + options + " >/dev/null";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
}

// The login menu as the door should leave it: every action item (type above
// 4, from record 1 on) with the hot key `key_of(n)` for the n-th of them,
// length byte 1; all other bytes as they were.
template <typename KeyOf>
std::string PatchedMenu(std::string menu, KeyOf key_of) {
  int action = 0;
  for (std::size_t at = kMenuRecord; at + kMenuRecord <= menu.size(); at += kMenuRecord) {
    if (static_cast<unsigned char>(menu[at]) <= 4) continue;
    ++action;
    menu[at + 267] = 1;
    menu[at + 268] = key_of(action);
  }
  return menu;
}

// A directory entry of that name in any letter case (the door keeps the
// case a name is written in).
inline bool HasEntry(const std::string& dir, const std::string& name) {
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::string n = entry.path().filename().string();
    for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (n == name) return true;
  }
  return false;
}

inline std::string HhMm(std::time_t t) {
  char buf[8];
  std::strftime(buf, sizeof buf, "%H:%M", std::localtime(&t));
  return buf;
}

class SampleDoorTest : public ::testing::Test {
 protected:
  // Writes the sample host with the door program in its door folder.
  void WriteSample(const std::string& options = "--remote") {
    ASSERT_NO_FATAL_FAILURE(WriteSampleHost(root.path(), options));
    exitinfo_before = ReadFile(ExitInfoPath());
    menu_before = ReadFile(MenuPath());
    ASSERT_EQ(exitinfo_before.size(), 2363u);
    ASSERT_GT(menu_before.size(), 0u);
  }

  // "/NAME" as the sample names it: as Remote Access writes it, or in lower
  // case throughout (sample_system --lower-case).
  std::string Named(std::string name) const {
    if (lower_case) {
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return "/" + name;
  }
  std::string Ra() const { return root.path() + Named("RA"); }
  // Where the host leaves the caller's record: the system directory of a
  // single-line host, the node's own directory of a multi-line one.
  std::string NodeDir() const { return node_dir.empty() ? Ra() : node_dir; }
  std::string ExitInfoPath() const { return NodeDir() + Named("EXITINFO.BBS"); }
  std::string MenuPath() const { return root.path() + "/menus" + Named("LOGIN.MNU"); }
  std::string DoorDir() const { return root.path() + "/door"; }
  // The log of a single-line host; a multi-line host keeps RA<node>.LOG.
  std::string Log(const std::string& name = "RA.LOG") const { return ReadFile(Ra() + "/" + name); }

  // Overwrites bytes of a host file in place, as a sysop's setting would.
  static void Patch(const std::string& path, std::size_t offset, const std::string& bytes) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(offset));
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(f.good()) << path;
  }

  // Starts the door as the host would: in the system directory, RA set.
  std::unique_ptr<DoorProcess> Start(std::string directory = {},
                                     std::vector<std::string> env = {}) {
    DoorProcessOptions o;
    o.handover = handover;
    o.caller_line = caller_line;
    o.program = DoorDir() + "/valdorin";
    o.directory = directory.empty() ? NodeDir() : directory;
    o.env = env.empty() ? std::vector<std::string>{"RA=" + Ra()} : env;
    o.output_file = root.File("door.out");
    o.console_terminal = console_terminal || line_on_console;
    o.line_on_console = line_on_console;
    started_at = std::time(nullptr);
    return std::make_unique<DoorProcess>(o);
  }

  // The record as written back: only the time of creation may differ from
  // what the host wrote, besides the fields `also` names (offset, size).
  // The status line page is among them where the door ends while the
  // status line is hidden (page 10), as it is from its entry until a choice
  // is made.
  void ExpectRecordWrittenBack(const std::vector<std::pair<int, int>>& also = {}) {
    const std::string after = ReadFile(ExitInfoPath());
    ASSERT_EQ(after.size(), exitinfo_before.size());
    std::set<int> allowed;
    for (int i = 0; i < 6; ++i) allowed.insert(kTimeOfCreation + i);
    for (const auto& [offset, size] : also) {
      for (int i = 0; i < size; ++i) allowed.insert(offset + i);
    }
    for (std::size_t i = 0; i < after.size(); ++i) {
      if (allowed.count(static_cast<int>(i)) == 0) {
        EXPECT_EQ(after[i], exitinfo_before[i]) << "byte " << i << " of EXITINFO.BBS changed";
      }
    }
    const std::string time = after.substr(kTimeOfCreation + 1, 5);
    EXPECT_EQ(after[kTimeOfCreation], 5);
    EXPECT_TRUE(time == HhMm(started_at) || time == HhMm(std::time(nullptr)))
        << "time of creation " << time;
  }

  std::uint32_t NetmailCredit() const {
    const std::string after = ReadFile(ExitInfoPath());
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(after[kNetmailCredit + i]);
    return v;
  }

  TempDir root;
  std::string node_dir;
  bool console_terminal = false;  // the sysop's console on a terminal of its own
  bool line_on_console = false;   // the caller's line on that same terminal (stdio)
  bool lower_case = false;        // the sample was written with --lower-case
  // How the caller's line reaches the door; without a caller line the test
  // hands the door's connection over itself (TakeCallerLine).
  Handover handover = Handover::kFd;
  bool caller_line = true;
  std::string exitinfo_before, menu_before;
  std::time_t started_at = 0;
};

// The bar is drawn with Custom chosen when the door is ready for keys.
inline constexpr const char* kBarReady = "CUSTOM";

}  // namespace vorn::test
