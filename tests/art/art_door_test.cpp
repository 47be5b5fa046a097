// Real ANSI art as the sysop's screen file, on the door program itself: each
// of the 36 files in place of valdorin.ans on the sample host, the caller on
// a TCP connection (libvterm playing his terminal on every byte he
// receives), the sysop's console a tmux terminal. Nobody types until the
// bar: the door must get there by itself, send the caller nothing of what
// follows a file's Ctrl-Z, and show the sysop cell for cell, character and
// colour, what the caller sees, for a CP437 caller and a UTF-8 caller.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "art/art_files.h"
#include "e2e/sample_host.h"
#include "support/caller_screen.h"
#include "support/loopback_port.h"
#include "support/sysop_terminal.h"
#include "support/temp_dir.h"
#include "support/tmux_screen.h"

namespace vorn::test {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr int kTimeoutMs = 30000;
constexpr const char* kBar = "[CUSTOM] [No] [Yes] [Setup]";


class ArtOnTheDoor : public ::testing::TestWithParam<ArtCase> {
 protected:
  void TearDown() override {
    if (caller_ >= 0) close(caller_);
    if (listener_ >= 0) close(listener_);
  }

  // The door as the host starts it on the sample, its line a connection to
  // the test (opened by bash as descriptor 3), its console the sysop's
  // terminal.
  void StartCall(const std::string& art, bool utf8) {
    ASSERT_NO_FATAL_FAILURE(WriteSampleHost(root_.path()));
    // Its second and third lines: the bar's column and row.
    std::istringstream config(ReadFile(root_.path() + "/door/VALDORIN.CFG"));
    std::string line;
    std::getline(config, line);
    config >> bar_column_ >> bar_row_;
    ASSERT_TRUE(bar_column_ >= 1 && bar_column_ + 26 <= 80 && bar_row_ >= 1 && bar_row_ <= 25);
    {
      std::ofstream out(root_.path() + "/door/valdorin.ans", std::ios::binary | std::ios::trunc);
      out << art;
    }
    int port = 0;
    listener_ = ListenOnLoopback(port);
    ASSERT_GE(listener_, 0);
    const std::string ra = root_.path() + "/RA";
    SysopTerminalOptions door;
    door.program = "bash";
    door.args = {"-c", "exec 3<>\"/dev/tcp/127.0.0.1/$0\" && exec \"$1\"", std::to_string(port),
                 root_.path() + "/door/valdorin"};
    door.directory = ra;
    door.wrapper = {"-u", "VORN_CONSOLE", "RA=" + ra, "VORN_COM1=fd:3",
                    std::string("VORN_CHARSET=") + (utf8 ? "utf8" : "cp437")};
    sysop_ = std::make_unique<SysopTerminal>(door);
    pollfd p{listener_, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, kTimeoutMs), 1) << "the door did not connect";
    caller_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(caller_, 0);
  }

  // Takes what the door has sent, waiting at most wait_ms for something.
  void Receive(CallerScreen& caller, int wait_ms) {
    pollfd p{caller_, POLLIN, 0};
    if (poll(&p, 1, wait_ms) <= 0) return;
    char buf[65536];
    const ssize_t n = read(caller_, buf, sizeof buf);
    if (n <= 0) return;
    received_.append(buf, static_cast<std::size_t>(n));
    caller.Receive(std::string_view(buf, static_cast<std::size_t>(n)));
  }

  // The bar's words in their cells, at the column and row the sample's
  // VALDORIN.CFG gives it (the row may hold art in glyphs of several bytes
  // before them).
  bool BarShows(const TerminalScreen& s) const {
    const std::string bar = kBar;
    for (std::size_t i = 0; i < bar.size(); ++i) {
      if (s[bar_row_ - 1][bar_column_ - 1 + i].ch != static_cast<char32_t>(bar[i])) return false;
    }
    return true;
  }

  TempDir root_;
  std::unique_ptr<SysopTerminal> sysop_;
  int bar_column_ = 0, bar_row_ = 0;
  int listener_ = -1;
  int caller_ = -1;
  std::string received_;
};

TEST_P(ArtOnTheDoor, ReachesTheBarWithTheSameScreenOnBothSides) {
  const ArtCase call = GetParam();
  const std::string art = ReadArt(call.file);
  ASSERT_FALSE(art.empty());
  ASSERT_NO_FATAL_FAILURE(StartCall(art, call.utf8));

  CallerScreen caller(call.utf8);
  TerminalScreen caller_cells{}, sysop_cells{};
  const auto end = SteadyClock::now() + std::chrono::milliseconds(kTimeoutMs);
  bool same = false;
  while (!same && SteadyClock::now() < end) {
    Receive(caller, 50);
    caller_cells = caller.Screen();
    if (!BarShows(caller_cells)) continue;
    sysop_cells = ParseCapture(sysop_->ScreenWithColours());
    same = BarShows(sysop_cells) && FirstDifference(sysop_cells, caller_cells).empty();
  }
  const std::size_t tail = std::min<std::size_t>(received_.size(), 200);
  ASSERT_TRUE(BarShows(caller_cells)) << "no bar reached the caller; what he got ends with "
                                      << received_.substr(received_.size() - tail);
  EXPECT_TRUE(same) << "sysop against caller, " << FirstDifference(sysop_cells, caller_cells)
                    << "\nsysop | caller\n" << SideBySide(sysop_cells, caller_cells);
  const std::size_t end_of_text = art.find('\x1a');
  if (end_of_text != std::string::npos && art.find("SAUCE00", end_of_text) != std::string::npos) {
    EXPECT_EQ(received_.find("SAUCE00"), std::string::npos)
        << "the SAUCE record reached the caller";
  }

  // The bar takes the caller's keys: Yes ends the call.
  ASSERT_EQ(write(caller_, "y\r", 2), 2);
  EXPECT_EQ(sysop_->Wait(kTimeoutMs), 0);
}

INSTANTIATE_TEST_SUITE_P(RealArt, ArtOnTheDoor, ::testing::ValuesIn(AllArtCases()),
                         ArtCaseName);

}  // namespace
}  // namespace vorn::test
