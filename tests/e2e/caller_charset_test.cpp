// The door program on the sample host with real terminals: a caller on a
// UTF-8 terminal (Debian's telnet client in a tmux pane) sees cell for cell
// what the sysop sees on the door's own console (a second tmux pane); a
// caller on a CP437 terminal (libvterm playing one, answering the probe
// itself) is sent exactly the bytes it was sent before the probe existed.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "e2e/sample_host.h"
#include "link/charset_layer.h"
#include "support/caller_screen.h"
#include "support/door_process.h"
#include "support/loopback_port.h"
#include "support/sysop_terminal.h"
#include "support/temp_dir.h"
#include "support/tmux_screen.h"


namespace vorn::test {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr int kTimeoutMs = 20000;

// The caller's connection passed on: the telnet client connects to one
// port, the door (from its tmux pane) to another, both picked by the system,
// and the bytes go across unchanged in both directions.
class Relay {
 public:
  Relay() {
    caller_listen_ = ListenOnLoopback(caller_port);
    door_listen_ = ListenOnLoopback(door_port);
    if (::pipe2(stop_, O_CLOEXEC) != 0) stop_[0] = stop_[1] = -1;
    thread_ = std::thread([this] { Run(); });
  }
  ~Relay() {
    if (stop_[1] >= 0) (void)!::write(stop_[1], "x", 1);
    thread_.join();
    for (int fd : {caller_listen_, door_listen_, caller_, door_, stop_[0], stop_[1]}) {
      if (fd >= 0) ::close(fd);
    }
  }

  // Waits until the caller's client has connected.
  bool WaitForCaller(int ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return caller_ >= 0; });
  }
  // Waits until bytes have gone across since the last call, for at most ms.
  void WaitForTraffic(int ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    const long seen = traffic_;
    changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return traffic_ != seen; });
  }

  int caller_port = 0, door_port = 0;

 private:
  void Run() {
    bool caller_open = true, door_open = true;
    for (;;) {
      pollfd p[3] = {{stop_[0], POLLIN, 0}, {-1, POLLIN, 0}, {-1, POLLIN, 0}};
      p[1].fd = caller_ < 0 ? caller_listen_ : (caller_open && door_ >= 0 ? caller_ : -1);
      p[2].fd = door_ < 0 ? door_listen_ : (door_open && caller_ >= 0 ? door_ : -1);
      if (::poll(p, 3, -1) < 0) continue;
      if (p[0].revents) return;
      for (int side = 1; side <= 2; ++side) {
        if (p[side].revents == 0) continue;
        int& conn = side == 1 ? caller_ : door_;
        if (conn < 0) {
          std::lock_guard<std::mutex> lock(mutex_);
          conn = ::accept4(side == 1 ? caller_listen_ : door_listen_, nullptr, nullptr, SOCK_CLOEXEC);
          changed_.notify_all();
          continue;
        }
        const int to = side == 1 ? door_ : caller_;
        char buf[4096];
        const ssize_t n = ::read(conn, buf, sizeof buf);
        if (n <= 0) {
          ::shutdown(to, SHUT_WR);
          (side == 1 ? caller_open : door_open) = false;
          continue;
        }
        for (ssize_t done = 0; done < n;) {
          const ssize_t w = ::write(to, buf + done, static_cast<std::size_t>(n - done));
          if (w <= 0) break;
          done += w;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        ++traffic_;
        changed_.notify_all();
      }
    }
  }

  int caller_listen_ = -1, door_listen_ = -1, caller_ = -1, door_ = -1;
  int stop_[2] = {-1, -1};
  std::mutex mutex_;
  std::condition_variable changed_;
  long traffic_ = 0;
  std::thread thread_;
};

class Utf8CallerTest : public ::testing::Test {
 protected:
  // Reads both screens until `ready` holds for them, paced by the line's
  // traffic; false when the time is up (the screens are left in caller_,
  // sysop_ for the report).
  bool WaitScreens(const std::function<bool()>& ready, int ms = kTimeoutMs) {
    const auto end = SteadyClock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      caller_ = ParseCapture(caller_terminal_->ScreenWithColours());
      sysop_ = ParseCapture(sysop_terminal_->ScreenWithColours());
      if (ready()) return true;
      if (SteadyClock::now() > end) return false;
      relay_.WaitForTraffic(50);
    }
  }

  bool Shows(const TerminalScreen& s, const std::string& text) {
    for (int r = 1; r <= 25; ++r) {
      if (RowText(s, r).find(text) != std::string::npos) return true;
    }
    return false;
  }

  // The caller's screen is the sysop's, rows 1 to `rows`, once `text` shows.
  void ExpectSameScreens(const std::string& text, int rows = 25) {
    const bool same = WaitScreens([&] {
      return Shows(caller_, text) && FirstDifference(caller_, sysop_, 1, rows).empty();
    });
    EXPECT_TRUE(same) << FirstDifference(caller_, sysop_, 1, rows) << "\ncaller | sysop\n"
                      << SideBySide(caller_, sysop_);
  }

  TempDir root_;
  Relay relay_;
  std::unique_ptr<SysopTerminal> caller_terminal_, sysop_terminal_;
  TerminalScreen caller_{}, sysop_{};
};

TEST_F(Utf8CallerTest, TheCallerSeesCellForCellWhatTheSysopSees) {
  ASSERT_NO_FATAL_FAILURE(WriteSampleHost(root_.path()));
  const std::string ra = root_.path() + "/RA";

  // The caller: Debian's telnet client on a terminal of its own.
  SysopTerminalOptions caller;
  caller.program = "telnet";
  caller.args = {"127.0.0.1", std::to_string(relay_.caller_port)};
  caller.directory = root_.path();
  caller_terminal_ = std::make_unique<SysopTerminal>(caller);
  ASSERT_TRUE(relay_.WaitForCaller(kTimeoutMs));

  // The door as the host starts it, its line the relay's connection (opened
  // by bash as descriptor 3), its console the sysop's terminal. VORN_CHARSET
  // unset: the door asks the caller's terminal.
  SysopTerminalOptions door;
  door.program = "bash";
  door.args = {"-c", "exec 3<>\"/dev/tcp/127.0.0.1/$0\" && exec \"$1\"",
               std::to_string(relay_.door_port), root_.path() + "/door/valdorin"};
  door.directory = ra;
  door.wrapper = {"-u", "VORN_CHARSET", "-u", "VORN_CONSOLE", "RA=" + ra, "VORN_COM1=fd:3,telnet"};
  sysop_terminal_ = std::make_unique<SysopTerminal>(door);

  SCOPED_TRACE("at the bar");
  ExpectSameScreens("[CUSTOM]");
  EXPECT_TRUE(Shows(caller_, "\u2554\u2550\u2550")) << "the box of the screen file, in UTF-8";

  caller_terminal_->Type("s");
  ExpectSameScreens("[SETUP]");
  caller_terminal_->Press("Enter");
  SCOPED_TRACE("in the selection list");
  ExpectSameScreens("custom login.");
  EXPECT_TRUE(Shows(caller_, "[\u25B2/\u25BC]")) << "the arrows, pictures of control bytes";
  // The caller's keys from his UTF-8 terminal: down the list and unmark.
  caller_terminal_->Press("Down");
  caller_terminal_->Press("Space");
  ExpectSameScreens("[ ] [Check for new mail]");

  SCOPED_TRACE("after a status page is drawn");
  sysop_terminal_->Press("F7");
  ASSERT_TRUE(WaitScreens([&] { return RowText(sysop_, 25).rfind("Charset : UTF-8", 0) == 0; }))
      << RowText(sysop_, 25);
  // The bar is the sysop's alone: the rows above it are the caller's.
  ExpectSameScreens("custom login.", 23);

  caller_terminal_->Press("Escape");
  ExpectSameScreens("[CUSTOM]", 23);
  caller_terminal_->Type("y");
  caller_terminal_->Press("Enter");
  EXPECT_EQ(sysop_terminal_->Wait(kTimeoutMs), 0);
}

TEST(CharsetProbeCallTest, HalfAnAnswerThenAHangUpEndsTheCallAsALostCarrier) {
  TempDir root;
  ASSERT_NO_FATAL_FAILURE(WriteSampleHost(root.path()));
  DoorProcessOptions o;
  o.program = root.path() + "/door/valdorin";
  o.directory = root.path() + "/RA";
  o.env = {"RA=" + root.path() + "/RA", "VORN_CHARSET=auto"};
  DoorProcess door(o);
  ASSERT_TRUE(door.WaitFor(kCharsetProbe, kTimeoutMs)) << door.Received();
  door.Send("\x1b[1;");
  door.HangUp();
  EXPECT_EQ(door.Wait(kTimeoutMs), 0);
  const std::string log = ReadFile(root.path() + "/RA/RA.LOG");
  EXPECT_NE(log.find("Carrier lost."), std::string::npos) << log;
}

#ifdef VORN_HAVE_VTERM

// Nothing on the terminal's screen, its cursor at the top left.
bool Blank(const CallerScreen& terminal) {
  const VTermPos cursor = terminal.Cursor();
  if (cursor.row != 0 || cursor.col != 0) return false;
  for (const auto& row : terminal.Screen()) {
    for (const TerminalCell& cell : row) {
      if (cell.ch != U' ') return false;
    }
  }
  return true;
}

// One call on a fresh sample: up to the bar, then Yes. Answers what the
// caller received.
std::string OneCall(const std::string& charset, CallerScreen* terminal) {
  TempDir root;
  WriteSampleHost(root.path());
  if (::testing::Test::HasFatalFailure()) return {};
  DoorProcessOptions o;
  o.program = root.path() + "/door/valdorin";
  o.directory = root.path() + "/RA";
  o.env = {"RA=" + root.path() + "/RA", "VORN_CHARSET=" + charset};
  DoorProcess door(o);
  if (terminal != nullptr) {
    // The terminal takes the probe as it comes and answers it.
    EXPECT_TRUE(door.WaitFor(kCharsetProbe, kTimeoutMs)) << door.Received();
    terminal->Receive(door.Received());
    const std::string answer = terminal->TakeAnswer();
    EXPECT_EQ(answer, "\x1b[1;3R") << "two cells for the two bytes";
    EXPECT_TRUE(Blank(*terminal)) << "the probe leaves no trace";
    door.Send(answer);
  }
  EXPECT_TRUE(door.WaitFor("CUSTOM", kTimeoutMs)) << door.Received();
  door.Send("y\r");
  EXPECT_EQ(door.Wait(kTimeoutMs), 0);
  return door.Received();
}

TEST(Cp437CallerTest, AfterTheProbeTheCallerGetsExactlyWhatItGotBefore) {
  const std::string before = OneCall("cp437", nullptr);
  // A CP437 terminal: each byte of the high half one cell.
  CallerScreen terminal(false);
  const std::string now = OneCall("auto", &terminal);
  ASSERT_FALSE(before.empty());
  ASSERT_EQ(now.compare(0, sizeof kCharsetProbe - 1, kCharsetProbe), 0);
  EXPECT_TRUE(now.substr(sizeof kCharsetProbe - 1) == before)
      << "the bytes after the probe differ from a call without it (" << now.size() << " against "
      << before.size() + sizeof kCharsetProbe - 1 << " bytes)";
}

#endif  // VORN_HAVE_VTERM

}  // namespace
}  // namespace vorn::test
