// The door program on the sample host system as the sysop meets it: in a
// terminal of its own, the sysop at its keyboard, the clock under
// libfaketime's control where time matters, and children that report what
// they found.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "state/exitinfo_record.h"
#include "state/host_records.h"
#include "support/door_process.h"
#include "support/sysop_terminal.h"
#include "support/temp_dir.h"
#include "tools/tool_run.h"

namespace vorn::test {
namespace {

namespace fs = std::filesystem;

constexpr int kTimeout = 20000;  // ms, for anything the door should do at once

bool HaveFaketime() { return std::system("command -v faketime >/dev/null 2>&1") == 0; }
bool HaveTmux() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

class SysopSideTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(HaveTmux()) << "tmux is not installed (tools/install_deps.sh)";
  }

  // The sample host with the door in its door folder; a local call unless
  // `options` says otherwise.
  void WriteSample(const std::vector<std::string>& options = {}) {
    std::vector<std::string> args = {root.path(), "--door", VORN_BINARY_DIR "/valdorin"};
    args.insert(args.end(), options.begin(), options.end());
    const ToolResult r = RunTool(SampleSystemTool(), args, true);
    ASSERT_EQ(r.status, 0) << r.out;
  }

  template <typename Change>
  void ChangeHostConfig(Change change) {
    const std::string bytes = root.Read("RA/CONFIG.RA");
    ASSERT_EQ(bytes.size(), kHostConfigSize);
    HostConfig c;
    std::copy(bytes.begin(), bytes.end(), c.bytes.begin());
    change(c);
    root.Write("RA/CONFIG.RA", std::string(c.bytes.begin(), c.bytes.end()));
  }

  ExitInfoRecord ExitInfo() const {
    const std::string bytes = root.Read("RA/EXITINFO.BBS");
    ExitInfoRecord r;
    std::copy_n(bytes.begin(), std::min(bytes.size(), r.bytes.size()), r.bytes.begin());
    return r;
  }

  // An executable shell script in the scratch folder.
  std::string Script(const std::string& name, const std::string& body) const {
    root.Write(name, "#!/bin/sh\n" + body);
    fs::permissions(root.File(name), fs::perms::owner_all);
    return root.File(name);
  }

  // The door started as the host would, in the sysop's terminal.
  std::unique_ptr<SysopTerminal> StartInTerminal(std::vector<std::string> env,
                                                 std::vector<std::string> wrapper = {},
                                                 bool keep_after_exit = false) {
    SysopTerminalOptions o;
    o.keep_after_exit = keep_after_exit;
    o.program = root.File("door/valdorin");
    o.directory = root.File("RA");
    env.push_back("RA=" + root.File("RA"));
    env.push_back("VORN_CONSOLE=tty");
    o.env = env;
    o.wrapper = wrapper;
    return std::make_unique<SysopTerminal>(o);
  }

  TempDir root;
};

// The bar, as the sysop's screen shows it when the door waits for a choice.
constexpr const char* kBar = "[CUSTOM] [No] [Yes] [Setup]";

TEST_F(SysopSideTest, TimeInTheDosShellIsNeitherCallTimeNorInactivity) {
  ASSERT_TRUE(HaveFaketime()) << "faketime is not installed (tools/install_deps.sh)";
  WriteSample();
  const ExitInfoRecord before = ExitInfo();
  ASSERT_GT(before.time_left(), 10);
  // The door's clock is libfaketime's, read from a file at every look. The
  // shell stands in for a sysop who stays in it four and a half minutes:
  // the door's clock is that much further on when it comes back.
  const std::string clock_file = root.File("faketime.rc");
  root.Write("faketime.rc", "+0\n");
  const std::string shell = Script("shell.sh", "echo +270 > \"$FAKETIME_TIMESTAMP_FILE\"\n");
  // A sanitizer build would refuse libfaketime loaded ahead of its runtime.
  auto term = StartInTerminal(
      {"COMSPEC=" + shell, "FAKETIME_TIMESTAMP_FILE=" + clock_file, "FAKETIME_NO_CACHE=1",
       "ASAN_OPTIONS=verify_asan_link_order=0"},
      {"faketime", "-f", "+0", "env", "-u", "FAKETIME"});
  ASSERT_TRUE(term->WaitForScreen(kBar, kTimeout)) << term->LastScreen();

  term->Press("M-j");
  // Written after the shell, through the output device, whose poll then
  // runs the call monitor.
  ASSERT_TRUE(term->WaitForScreen("The sysop is back from DOS", kTimeout)) << term->LastScreen();
  EXPECT_EQ(root.Read("faketime.rc"), "+270\n") << "the shell ran";
  EXPECT_EQ(term->Screen().find("Inactivity"), std::string::npos) << term->LastScreen();

  // The call goes on at the bar: No rewrites the login menu and ends it.
  term->Type("n");
  term->Press("Enter");
  EXPECT_EQ(term->Wait(kTimeout), 0);
  const ExitInfoRecord after = ExitInfo();
  EXPECT_EQ(after.time_left(), before.time_left());
  EXPECT_EQ(after.minutes_used_today(), before.minutes_used_today());
  const std::string log = root.Read("RA/RA.LOG");
  EXPECT_EQ(log.find("inactivity"), std::string::npos) << log;
  EXPECT_NE(root.Read("menus/LOGIN.MNU").find('\x01'), std::string::npos) << "No was chosen";
}

TEST_F(SysopSideTest, TheCaptureFilePromptShowsWhileTheSysopTypes) {
  WriteSample();
  // An ANSI caller without EMSI gets the line chat when VornChat asks only
  // for EMSI.
  auto term = StartInTerminal({"VornChat=EMSI"});
  ASSERT_TRUE(term->WaitForScreen(kBar, kTimeout)) << term->LastScreen();
  term->Press("M-c");
  ASSERT_TRUE(term->WaitForScreen("Press ^A for capture", kTimeout)) << term->LastScreen();

  term->Press("C-a");
  EXPECT_TRUE(term->WaitForScreen("Logfilename:", kTimeout)) << term->LastScreen();
  // Each key is on the screen before the next one, however fast they come.
  term->Type("c");
  EXPECT_TRUE(term->WaitForScreen("Logfilename: c", kTimeout)) << term->LastScreen();
  term->Type("apx");
  EXPECT_TRUE(term->WaitForScreen("Logfilename: capx", kTimeout)) << term->LastScreen();
  term->Press("BSpace");
  EXPECT_TRUE(term->WaitForScreen("Logfilename: cap\n", kTimeout)) << term->LastScreen();
  term->Type(".txt");
  EXPECT_TRUE(term->WaitForScreen("Logfilename: cap.txt", kTimeout)) << term->LastScreen();
  term->Press("Enter");
  EXPECT_TRUE(term->WaitForScreen("Logfile created.", kTimeout)) << term->LastScreen();

  term->Type("hello");
  term->Press("Enter");
  term->Press("Escape");
  // The screen from before the chat comes back.
  ASSERT_TRUE(term->WaitForScreenWithout("Press ^A for capture", kTimeout)) << term->LastScreen();
  term->Type("n");
  term->Press("Enter");
  EXPECT_EQ(term->Wait(kTimeout), 0);
  const std::string capture = root.Read("RA/cap.txt");
  EXPECT_NE(capture.find("Chatting with user: "), std::string::npos) << capture;
  EXPECT_NE(capture.find("\r\nhello\r\n"), std::string::npos) << capture;
}

TEST_F(SysopSideTest, TheSecurityPromptShowsEachDigitAsTyped) {
  WriteSample();
  auto term = StartInTerminal({});
  ASSERT_TRUE(term->WaitForScreen(kBar, kTimeout)) << term->LastScreen();
  term->Press("M-s");
  EXPECT_TRUE(term->WaitForScreen("Enter new security: ", kTimeout)) << term->LastScreen();
  // Two digits at once: the second is drawn as soon as it is taken, not
  // held back until the next key.
  term->Type("75");
  EXPECT_TRUE(term->WaitForScreen("Enter new security: 75_", kTimeout)) << term->LastScreen();
  term->Press("Enter");
  term->Type("n");
  term->Press("Enter");
  EXPECT_EQ(term->Wait(kTimeout), 0);
  EXPECT_EQ(ExitInfo().security_level(), 75);
}

// An ending before the call gets going: what the door wrote to say why is
// on the sysop's terminal once the door has given it back (its own screen,
// the alternate one, goes with the door), in the order written.
TEST_F(SysopSideTest, TheTextsOfAnEarlyEndingStayOnTheTerminal) {
  struct Case {
    const char* what;
    std::vector<std::string> options;  // for the sample host
    std::function<void()> break_it;
    std::vector<std::string> env;
    int exit_code;
    std::vector<std::string> lines;  // on the screen afterwards, in this order
  };
  const Case cases[] = {
      {"no configuration file", {}, [this] { fs::remove(root.File("door/VALDORIN.CFG")); },
       {}, 1,
       {"Error! Can not find:  " + root.File("door/VALDORIN.CFG"),
        "Be sure that VALDORIN.CFG exists in path"}},
      {"no host system", {}, [this] { fs::remove(root.File("RA/CONFIG.RA")); },
       {}, 0, {"\u25A0 No BBS system detected, halting !"}},
      {"an incompatible host", {},
       [this] { ChangeHostConfig([](HostConfig& c) { c.set_config_version(0x0110); }); },
       {}, 0, {"\u25A0 Incompatible Remote Access version"}},
      {"a line that cannot be opened", {"--remote"}, [] {},
       {"VORN_COM1=" + root.File("no-such-line")}, 0, {"Unable to initialize fossil driver!!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(WriteSample(c.options));
    c.break_it();
    std::vector<std::string> env = c.env;
    auto term = StartInTerminal(env, {}, true);
    EXPECT_EQ(term->WaitForExit(kTimeout), c.exit_code);
    const std::string screen = term->Screen();
    std::size_t at = 0;
    for (const std::string& line : c.lines) {
      const std::size_t found = screen.find(line, at);
      ASSERT_NE(found, std::string::npos) << line << "\n" << screen;
      at = found + line.size();
    }
    fs::remove_all(root.path() + "/RA");
  }
}

// The caller's record held by another program: the door cannot read it and
// says so, on the terminal it has given back.
TEST_F(SysopSideTest, AnUnreadableRecordIsNamedOnTheTerminalAfterTheEnd) {
  WriteSample();
  const int held = open(root.File("RA/EXITINFO.BBS").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(held, F_OFD_SETLK, &lock), 0);
  auto term = StartInTerminal({}, {}, true);
  EXPECT_EQ(term->WaitForExit(kTimeout), 0);
  EXPECT_NE(term->Screen().find("\u25A0 Error opening EXITINFO.BBS! (READ)"), std::string::npos)
      << term->LastScreen();
  close(held);
}

// Without a console the same texts go to standard error.
TEST_F(SysopSideTest, WithoutAConsoleTheTextsOfAnEarlyEndingGoToStandardError) {
  WriteSample();
  fs::remove(root.File("door/VALDORIN.CFG"));
  DoorProcessOptions o;
  o.program = root.File("door/valdorin");
  o.directory = root.File("RA");
  o.env = {"RA=" + root.File("RA")};
  o.caller_line = false;
  o.output_file = root.File("door.err");
  DoorProcess door(o);
  EXPECT_EQ(door.Wait(kTimeout), 1);
  EXPECT_EQ(root.Read("door.err"), " \r\nError! Can not find:  " + root.File("door/VALDORIN.CFG") +
                                      "\r\n \r\nBe sure that VALDORIN.CFG exists in path\r\n");
}

// The caller's side of a pseudo-terminal: the door opens the other side as
// the caller's line, by its path.
class CallerTerminal {
 public:
  CallerTerminal() {
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
    path_ = ttyname(slave_);
  }
  ~CallerTerminal() {
    close(master_);
    close(slave_);
  }
  const std::string& path() const { return path_; }
  void Send(const std::string& bytes) {
    if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      throw std::runtime_error("write");
    }
  }
  // Waits until `text` has arrived, reading what comes meanwhile.
  bool WaitFor(const std::string& text, int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (received_.find(text) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0) return false;
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char buf[4096];
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n > 0) received_.append(buf, static_cast<std::size_t>(n));
    }
    return true;
  }
  const std::string& Received() const { return received_; }

 private:
  int master_ = -1, slave_ = -1;
  std::string path_;
  std::string received_;
};

TEST_F(SysopSideTest, EveryChildOfACallWithoutAPortFindsTheLineOnCom1) {
  // A remote call whose DORINFO1.DEF names no port: the door takes COM1.
  WriteSample({"--remote"});
  fs::remove(root.File("RA/DORINFO1.DEF"));
  ChangeHostConfig([](HostConfig& c) { c.set_text_dos_commands(true); });
  // Each child notes the lines its environment names and greets the caller
  // on the line VORN_COM1 names.
  const std::string child = Script(
      "child.sh",
      "env | grep '^VORN_COM' | sort > \"$(dirname \"$0\")/child$1.env\"\n"
      "fd=${VORN_COM1#fd:}; fd=${fd%%[:,]*}\n"
      "eval \"printf 'child %s on the line' $1 >&$fd\"\n");
  // The screen file runs it twice before the bar.
  root.Write("door/valdorin.ans", "\x18/bin/sh " + child + " 1|\x18/bin/sh " + child + " 2|");

  CallerTerminal caller;
  DoorProcessOptions o;
  o.program = root.File("door/valdorin");
  o.directory = root.File("RA");
  o.env = {"RA=" + root.File("RA"), "VORN_COM1=" + caller.path()};
  o.caller_line = false;
  o.output_file = root.File("door.out");
  DoorProcess door(o);
  ASSERT_TRUE(caller.WaitFor("child 2 on the line", kTimeout)) << caller.Received();
  ASSERT_TRUE(caller.WaitFor("CUSTOM", kTimeout)) << caller.Received();
  caller.Send("n\r");
  EXPECT_EQ(door.Wait(kTimeout), 0);

  // The door's own line, handed on the same way to both.
  const std::string first = root.Read("child1.env");
  EXPECT_EQ(first.rfind("VORN_COM1=fd:", 0), 0u) << first;
  EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 1) << first;
  EXPECT_EQ(root.Read("child2.env"), first);
  EXPECT_NE(caller.Received().find("child 1 on the line"), std::string::npos);
}

}  // namespace
}  // namespace vorn::test
