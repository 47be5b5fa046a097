// The sysop's keys and the chat forms on a remote call, on the real clock:
// the door program on the sample host, its console a pseudo-terminal that
// libvterm reads back as the sysop's screen, the caller on one of the three
// kinds of line a host hands over: a socket pair, a telnet connection to
// the door's listen: port, and a serial line made of two pseudo-terminals
// joined by socat. Each key's effect must reach the caller and the sysop's
// screen within a second of the key, and the keys that end the call end it
// within two.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "e2e/sample_host.h"
#include "state/exitinfo_record.h"
#include "state/host_records.h"
#include "support/caller_screen.h"
#include "support/door_process.h"
#include "support/escaped.h"
#include "support/loopback_port.h"
#include "support/serial_pair.h"
#include "support/tmux_screen.h"

namespace vorn::test {
namespace {

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

constexpr int kEffectMs = 1000;  // a key's effect reaches both sides within this
constexpr int kEndMs = 2000;     // a key that ends the call ends it within this
constexpr int kSettleMs = 300;   // longer than any delay or frame the bar waits for

long MsSince(Steady::time_point t) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - t).count());
}

// --- the caller's end of each kind of line -------------------------------------

enum class Line { kSocketPair, kTelnet, kSerial };

const char* Name(Line line) {
  switch (line) {
    case Line::kSocketPair: return "SocketPair";
    case Line::kTelnet: return "Telnet";
    case Line::kSerial: return "Serial";
  }
  return "?";
}
std::string LineName(const ::testing::TestParamInfo<Line>& info) { return Name(info.param); }
void PrintTo(Line line, std::ostream* out) { *out << Name(line); }

class Caller {
 public:
  virtual ~Caller() = default;
  // What the door's environment names the line with (none for the socket
  // pair, which the door process makes itself).
  virtual std::vector<std::string> Env() const = 0;
  // Once the door runs: the caller takes his end.
  virtual bool Connect(DoorProcess& door) = 0;
  virtual void Send(const std::string& bytes) = 0;
  // Reads what has arrived, waiting at most wait_ms.
  virtual void Read(int wait_ms) = 0;
  const std::string& Received() const { return received_; }

 protected:
  std::string received_;
};

class SocketPairCaller final : public Caller {
 public:
  std::vector<std::string> Env() const override { return {}; }
  bool Connect(DoorProcess& door) override {
    door_ = &door;
    return true;
  }
  void Send(const std::string& bytes) override { door_->Send(bytes); }
  void Read(int wait_ms) override {
    door_->Watch(wait_ms);
    received_ = door_->Received();
  }

 private:
  DoorProcess* door_ = nullptr;
};

// Reads and writes a descriptor of its own.
class FdCaller : public Caller {
 public:
  ~FdCaller() override {
    if (fd_ >= 0) close(fd_);
  }
  void Send(const std::string& bytes) override {
    std::size_t done = 0;
    while (fd_ >= 0 && done < bytes.size()) {
      const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }
  void Read(int wait_ms) override {
    if (fd_ < 0) return;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, wait_ms) <= 0) return;
    char buf[4096];
    const ssize_t n = read(fd_, buf, sizeof buf);
    if (n > 0) Take(std::string(buf, static_cast<std::size_t>(n)));
  }

 protected:
  virtual void Take(const std::string& bytes) { received_ += bytes; }
  int fd_ = -1;
};

// The caller's telnet: what the door negotiates is read and left unanswered
// (the door offers, it needs no answer), data bytes are kept.
class TelnetCaller final : public FdCaller {
 public:
  TelnetCaller() : port_(FreeLoopbackPort()) {}
  std::vector<std::string> Env() const override {
    return {"VORN_COM1=listen:127.0.0.1:" + std::to_string(port_)};
  }
  bool Connect(DoorProcess& door) override {
    const auto deadline = Steady::now() + std::chrono::milliseconds(kTimeout);
    while (Steady::now() < deadline && door.Running()) {
      const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      a.sin_port = htons(static_cast<std::uint16_t>(port_));
      if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        fd_ = fd;
        return true;
      }
      close(fd);
      door.Watch(10);  // not listening yet
    }
    return false;
  }
  void Send(const std::string& bytes) override {
    std::string escaped;
    for (char c : bytes) {
      escaped += c;
      if (c == '\xFF') escaped += c;
    }
    FdCaller::Send(escaped);
  }

 private:
  void Take(const std::string& bytes) override {
    for (const char ch : bytes) {
      const auto b = static_cast<std::uint8_t>(ch);
      switch (state_) {
        case 0:
          if (b == 0xFF) {
            state_ = 1;
          } else {
            received_ += ch;
          }
          break;
        case 1:  // after IAC
          if (b == 0xFF) {
            received_ += ch;
            state_ = 0;
          } else if (b >= 251 && b <= 254) {
            state_ = 2;
          } else if (b == 250) {
            state_ = 3;
          } else {
            state_ = 0;
          }
          break;
        case 2: state_ = 0; break;                 // the option of a negotiation
        case 3: state_ = b == 0xFF ? 4 : 3; break;  // inside a subnegotiation
        default: state_ = b == 240 ? 0 : 3; break;  // IAC SE ends it
      }
    }
  }
  int port_;
  int state_ = 0;
};

// The serial line: the door opens one pseudo-terminal of the pair as its
// serial device, the caller holds the other.
class SerialCaller final : public FdCaller {
 public:
  std::vector<std::string> Env() const override { return {"VORN_COM1=" + pair_.device()}; }
  bool Connect(DoorProcess&) override {
    if (!pair_.ready()) return false;
    fd_ = open(pair_.caller_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    return fd_ >= 0;
  }

 private:
  SerialPair pair_;
};

std::unique_ptr<Caller> MakeCaller(Line line) {
  switch (line) {
    case Line::kSocketPair: return std::make_unique<SocketPairCaller>();
    case Line::kTelnet: return std::make_unique<TelnetCaller>();
    case Line::kSerial: return std::make_unique<SerialCaller>();
  }
  return nullptr;
}

// The sysop's screen: a UTF-8 terminal, libvterm, fed what the door wrote
// to its console.
class SysopScreen {
 public:
  void Follow(const std::string& all) {
    if (all.size() <= fed_) return;
    terminal_.Receive(std::string_view(all).substr(fed_));
    fed_ = all.size();
    screen_ = terminal_.Screen();
  }
  std::string Row(int r) const { return RowText(screen_, r); }
  std::string Text() const {
    std::string text;
    for (int r = 1; r <= 25; ++r) text += Row(r) + "\n";
    return text;
  }
  bool Shows(const std::string& text) const { return Text().find(text) != std::string::npos; }

 private:
  CallerScreen terminal_{true};
  TerminalScreen screen_{};
  std::size_t fed_ = 0;
};

// The sysop's keys as his terminal (xterm) sends them.
constexpr const char* kAltC = "\x1b" "c";
constexpr const char* kAltShiftC = "\x1b" "C";
constexpr const char* kAltG = "\x1b" "g";
constexpr const char* kAltH = "\x1b" "h";
constexpr const char* kAltJ = "\x1b" "j";
constexpr const char* kAltL = "\x1b" "l";
constexpr const char* kAltN = "\x1b" "n";
constexpr const char* kAltO = "\x1b" "o";
constexpr const char* kAltQ = "\x1b" "q";
constexpr const char* kAltS = "\x1b" "s";
constexpr const char* kUp = "\x1b[A";
constexpr const char* kDown = "\x1b[B";
constexpr const char* kAltF1 = "\x1b[1;3P";
constexpr const char* kAltF2 = "\x1b[1;3Q";
constexpr const char* kAltF3 = "\x1b[1;3R";
constexpr const char* kEsc = "\x1b";

constexpr const char* kEmsiEnter = "**EMSI_CHTF5D4\r";
constexpr const char* kEmsiLeave = "**EMSI_TCH3C60\r";
constexpr const char* kEmsiAck = "**EMSI_ACKA490\r";
constexpr const char* kEmsiNak = "**EMSI_NAKEEC3\r";

class RemoteCallKeysTest : public SampleDoorTest, public ::testing::WithParamInterface<Line> {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(WriteSample("--remote")); }

  // The caller's record as the host hands it over, changed before the door
  // starts.
  template <typename Change>
  void ChangeCaller(Change change) {
    std::string bytes = ReadFile(ExitInfoPath());
    ExitInfoRecord r;
    std::copy_n(bytes.begin(), r.bytes.size(), r.bytes.begin());
    change(r);
    root.Write("RA/EXITINFO.BBS", std::string(r.bytes.begin(), r.bytes.end()));
    exitinfo_before = ReadFile(ExitInfoPath());
  }
  template <typename Change>
  void ChangeHost(Change change) {
    const std::string bytes = ReadFile(Ra() + "/CONFIG.RA");
    HostConfig c;
    std::copy_n(bytes.begin(), c.bytes.size(), c.bytes.begin());
    change(c);
    root.Write("RA/CONFIG.RA", std::string(c.bytes.begin(), c.bytes.end()));
  }
  ExitInfoRecord Record() const {
    const std::string bytes = ReadFile(ExitInfoPath());
    ExitInfoRecord r;
    std::copy_n(bytes.begin(), std::min(bytes.size(), r.bytes.size()), r.bytes.begin());
    return r;
  }
  std::string Script(const std::string& name, const std::string& body) {
    root.Write(name, "#!/bin/sh\n" + body);
    fs::permissions(root.File(name), fs::perms::owner_all);
    return root.File(name);
  }

  // Starts the door with its console on a terminal and the caller on the
  // test's kind of line, and waits for the bar on both sides.
  void StartAtTheBar(std::vector<std::string> env = {}) {
    caller_ = MakeCaller(GetParam());
    const std::vector<std::string> line_env = caller_->Env();
    env.insert(env.end(), line_env.begin(), line_env.end());
    env.push_back("RA=" + Ra());
    DoorProcessOptions o;
    o.program = DoorDir() + "/valdorin";
    o.directory = Ra();
    o.env = env;
    o.caller_line = GetParam() == Line::kSocketPair;
    o.console_terminal = true;
    o.output_file = root.File("door.out");
    started_at = std::time(nullptr);
    door_ = std::make_unique<DoorProcess>(o);
    ASSERT_TRUE(caller_->Connect(*door_)) << "the caller could not take his line";
    ASSERT_TRUE(Until([&] { return CallerGot("CUSTOM") && screen_.Shows("[CUSTOM]"); }, kTimeout))
        << "no bar\n" << screen_.Text() << "\ncaller: " << Escaped(caller_->Received());
    // The sysop presses his keys at a door that has settled into its wait
    // for a key, where only what the key itself makes due wakes it: a door
    // still within a delay or a frame held back would wake by itself soon.
    ASSERT_TRUE(Quiet(kSettleMs)) << "the door never fell quiet at the bar";
  }

  // Nothing new on either side for `ms` (within the time-out).
  bool Quiet(int ms) {
    std::size_t seen_console = door_->ConsoleOutput().size();
    std::size_t seen_caller = caller_->Received().size();
    auto since = Steady::now();
    return Until(
        [&] {
          if (door_->ConsoleOutput().size() != seen_console ||
              caller_->Received().size() != seen_caller) {
            seen_console = door_->ConsoleOutput().size();
            seen_caller = caller_->Received().size();
            since = Steady::now();
          }
          return MsSince(since) >= ms;
        },
        kTimeout);
  }

  // Reads both sides until `done` holds or the time is up.
  bool Until(const std::function<bool()>& done, int timeout_ms) {
    const auto deadline = Steady::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      screen_.Follow(door_->ConsoleOutput());
      if (done()) return true;
      if (Steady::now() >= deadline) return false;
      caller_->Read(5);
      door_->Watch(5);
    }
  }

  // The sysop presses a key; the caller's bytes from here on are the key's.
  void Press(const std::string& key) {
    mark_ = caller_->Received().size();
    pressed_ = Steady::now();
    door_->TypeOnConsole(key);
  }
  // What reached the caller since the last key.
  std::string SinceKey() const { return caller_->Received().substr(mark_); }
  bool CallerGot(const std::string& text) const {
    return caller_->Received().find(text) != std::string::npos;
  }
  bool CallerGotSinceKey(const std::string& text) const {
    return SinceKey().find(text) != std::string::npos;
  }

  // Waits at most `within_ms` from the key for `effect`; fails naming it.
  void ExpectSoon(const std::string& what, const std::function<bool()>& effect,
                  int within_ms = kEffectMs) {
    const int left = static_cast<int>(within_ms - MsSince(pressed_));
    const bool seen = Until(effect, left > 0 ? left : 0) ||
                      // late: how late, for the message
                      Until(effect, kTimeout);
    EXPECT_TRUE(seen) << what << " never came\n" << screen_.Text() << "\ncaller since the key: "
                      << Escaped(SinceKey());
    if (seen) {
      EXPECT_LE(MsSince(pressed_), within_ms) << what << " came late";
    }
  }

  // The call ends, within two seconds of the key; answers the exit code.
  int ExpectEnd() {
    ExpectSoon("the end of the call", [&] { return door_->Ended(); }, kEndMs);
    return door_->Wait(kTimeout);
  }

  // The split screen and the EMSI chat show the sysop's title on row 1 of
  // his screen, the line chat its help; the bar is back once neither shows
  // and the bar does.
  bool InChat() const { return screen_.Row(1).find("Sysop of the Sample BBS") == 0; }
  bool BackAtTheBar() const {
    return !InChat() && !screen_.Shows("Press ^A for capture") && screen_.Shows("[CUSTOM]");
  }

  // The caller chooses Yes at the bar: the call ends in order.
  void EndAtTheBar() {
    ASSERT_TRUE(Until([&] { return BackAtTheBar(); }, kTimeout)) << screen_.Text();
    caller_->Send("y\r");
    ASSERT_TRUE(Until([&] { return door_->Ended(); }, kTimeout)) << screen_.Text();
    EXPECT_EQ(door_->Wait(kTimeout), 0);
  }

  std::unique_ptr<Caller> caller_;
  std::unique_ptr<DoorProcess> door_;
  SysopScreen screen_;
  std::size_t mark_ = 0;
  Steady::time_point pressed_;
};

// --- the keys that end the call -----------------------------------------------

TEST_P(RemoteCallKeysTest, AltQEndsTheCall) {
  StartAtTheBar();
  Press(kAltQ);
  EXPECT_EQ(ExpectEnd(), 0);
  ExpectRecordWrittenBack({{kStatusLinePage, 1}});
  EXPECT_EQ(Log().find("Carrier lost."), std::string::npos) << Log();
  EXPECT_EQ(ReadFile(MenuPath()), menu_before) << "no choice was made";
}

TEST_P(RemoteCallKeysTest, AltHHangsUpAndTheCallEnds) {
  StartAtTheBar();
  Press(kAltH);
  EXPECT_EQ(ExpectEnd(), 0);
  EXPECT_NE(Log().find("Carrier lost."), std::string::npos) << Log();
  ExpectRecordWrittenBack({{kStatusLinePage, 1}});
}

TEST_P(RemoteCallKeysTest, AltLShowsTheLockOutTextAndEndsTheCall) {
  StartAtTheBar();
  const ExitInfoRecord before = Record();
  Press(kAltL);
  ExpectSoon("text 37 at the caller", [&] {
    return CallerGotSinceKey("Sorry, but your access to this system has been suspended");
  });
  EXPECT_EQ(ExpectEnd(), 0);
  EXPECT_NE(Log().find("User disconnected after lockout message."), std::string::npos) << Log();
  const ExitInfoRecord after = Record();
  EXPECT_EQ(after.security_level(), 0);
  EXPECT_EQ(after.time_left(), 0);
  EXPECT_EQ(after.minutes_used_today(), before.minutes_used_today() + before.time_left());
}

// --- the keys that act and go back to the bar ---------------------------------

TEST_P(RemoteCallKeysTest, AltJRunsTheShellBetweenItsTwoTexts) {
  const std::string shell = Script("shell.sh", "echo ran > \"$(dirname \"$0\")/shell.ran\"\n");
  StartAtTheBar({"COMSPEC=" + shell});
  Press(kAltJ);
  ExpectSoon("text 73 at the caller, after text 72", [&] {
    const std::string since = SinceKey();
    const std::size_t first = since.find("The sysop has shelled to DOS");
    return first != std::string::npos &&
           since.find("The sysop is back from DOS", first) != std::string::npos;
  });
  ExpectSoon("text 73 on the sysop's screen",
             [&] { return screen_.Shows("The sysop is back from DOS"); });
  EXPECT_EQ(root.Read("shell.ran"), "ran\n");
  EndAtTheBar();
}

TEST_P(RemoteCallKeysTest, AltOSetsPagingAndLeavesTheScreenAsItWas) {
  StartAtTheBar();
  const std::string row24 = screen_.Row(24), row25 = screen_.Row(25);
  Press(kAltO);
  ExpectSoon("the paging prompt", [&] { return screen_.Row(24).find("Paging options:") == 0; });
  Press("n");
  ExpectSoon("the rows as they were",
             [&] { return screen_.Row(24) == row24 && screen_.Row(25) == row25; });
  EXPECT_EQ(SinceKey(), "") << "the caller is sent nothing";
  EndAtTheBar();
  EXPECT_EQ(ReadFile(Ra() + "/PageStat.RA"), "3\r\n") << "paging on (N)";
}

TEST_P(RemoteCallKeysTest, AltSSetsTheSecurityLevel) {
  StartAtTheBar();
  Press(kAltS);
  ExpectSoon("the security prompt",
             [&] { return screen_.Row(24).find("Enter new security: ") == 0; });
  Press("75");
  ExpectSoon("the digits typed", [&] { return screen_.Row(24).find("Enter new security: 75_") == 0; });
  Press("\r");
  ExpectSoon("the prompt gone", [&] { return screen_.Row(24).find("Enter new security") == std::string::npos; });
  EndAtTheBar();
  EXPECT_EQ(Record().security_level(), 75);
}

TEST_P(RemoteCallKeysTest, AltGSendsLineNoise) {
  StartAtTheBar();
  Press(kAltG);
  // 51 characters, a few of them making more than one byte on the line.
  ExpectSoon("51 characters of noise", [&] { return SinceKey().size() >= 51; });
  EndAtTheBar();
}

TEST_P(RemoteCallKeysTest, AltNTogglesSysopNextOnTheStatusBar) {
  StartAtTheBar();
  const bool before = Record().sysop_next();
  Press(kAltN);
  ExpectSoon("page 1 of the status bar with [SN]",
             [&] { return screen_.Row(25).find("[SN]") != std::string::npos; });
  EndAtTheBar();
  EXPECT_EQ(Record().sysop_next(), !before);
}

// The choice bar gives Up and Down hooks that do nothing: the caller's time
// is as it was.
TEST_P(RemoteCallKeysTest, UpAndDownDoNothingAtTheBar) {
  StartAtTheBar();
  const std::uint16_t left = Record().time_left();
  Press(kUp);
  Press(kDown);
  // Both keys taken: a status page key after them shows, the time as it was.
  Press("\x1bOP");  // F1
  ExpectSoon("page 1 of the status bar", [&] { return screen_.Row(25).find("Security:") == 0; });
  EXPECT_NE(screen_.Row(25).find("Time: " + std::to_string(left) + " mins"), std::string::npos)
      << screen_.Row(25);
  EndAtTheBar();
}

TEST_P(RemoteCallKeysTest, ConfiguredCommands) {
  root.Write("RA/TEXT/NEWS.ASC", "Today's news from the sysop.\r\n");
  // A child that keeps the line writes to it itself, on the descriptor
  // VORN_COM1 names (bash: the number may have more than one digit).
  const std::string child = Script(
      "child.sh",
      "exec bash -c 'fd=${VORN_COM1#fd:}; fd=${fd%%[:,]*}; printf \"child on the line\" >&$fd'\n");
  ChangeHost([&](HostConfig& c) {
    c.set_alt_f_command(1, "#NEWS");
    c.set_alt_f_command(2, child + " *H");
    c.set_alt_f_command(3, "?help");
  });
  StartAtTheBar();

  Press(kAltF1);
  ExpectSoon("the display file", [&] { return CallerGotSinceKey("Today's news from the sysop."); });
  ExpectSoon("the display file on the sysop's screen",
             [&] { return screen_.Shows("Today's news from the sysop."); });

  Press(kAltF2);
  ExpectSoon("the child's text", [&] { return CallerGotSinceKey("child on the line"); });
  // The clear screen and text 473 the door wrote first come first.
  const std::string since = SinceKey();
  const std::size_t clear = since.find("\x1b[2J");
  const std::size_t text = since.find("Please wait, the sysop is running a program for you...");
  const std::size_t child_text = since.find("child on the line");
  EXPECT_LT(clear, text) << Escaped(since);
  EXPECT_LT(text, child_text) << Escaped(since);

  // The bar is drawn again after a key at the bar; "?help" does nothing.
  caller_->Send("n");
  ASSERT_TRUE(Until([&] { return screen_.Shows("[NO]"); }, kTimeout)) << screen_.Text();
  ASSERT_TRUE(Quiet(kSettleMs)) << "the bar was never drawn whole";
  Press(kAltF3);
  Press("\x1bOP");  // F1, after it: the key was taken
  ExpectSoon("page 1 of the status bar", [&] { return screen_.Row(25).find("Security:") == 0; });
  EXPECT_EQ(SinceKey(), "") << "nothing for the caller";
  caller_->Send("\r");
  ASSERT_TRUE(Until([&] { return door_->Ended(); }, kTimeout)) << screen_.Text();
  EXPECT_EQ(door_->Wait(kTimeout), 0);
}

// --- the chat forms -------------------------------------------------------------

// The line chat: both sides type into one stream; the sysop's Escape ends
// it with the end text, and the bar comes back.
TEST_P(RemoteCallKeysTest, TheLineChatForACallerWithoutGraphics) {
  ChangeCaller([](ExitInfoRecord& r) {
    r.set_user_attr1(r.user_attr1() & ~0x08);
    r.set_user_attr2(r.user_attr2() & ~0x02);
  });
  StartAtTheBar();
  Press(kAltC);
  ExpectSoon("the chat's start text", [&] { return CallerGotSinceKey("Sysop breaking in for a chat:"); });
  ExpectSoon("the line chat's help on the sysop's screen",
             [&] { return screen_.Shows("Press ^A for capture"); });
  Press("hello");
  ExpectSoon("the sysop's text at the caller", [&] { return CallerGotSinceKey("hello"); });
  caller_->Send("hi there");
  ASSERT_TRUE(Until([&] { return screen_.Shows("hellohi there"); }, kEffectMs)) << screen_.Text();
  // A character and Ctrl-A at once: the character reaches the caller while
  // the capture file's prompt waits for the sysop.
  Press("o\x01");
  ExpectSoon("the capture file's prompt", [&] { return screen_.Shows("Logfilename:"); });
  ExpectSoon("the character before the prompt, at the caller", [&] { return CallerGotSinceKey("o"); });
  Press("\r");
  ExpectSoon("no file named", [&] { return screen_.Shows("CANCELED"); });
  Press(kEsc);
  ExpectSoon("the end text", [&] { return CallerGotSinceKey("Sysop chat mode ended"); },
             kEffectMs + 200);  // a lone ESC is told from a key sequence after a short wait
  EndAtTheBar();
}

// The split screen for an ANSI or AVATAR caller: the caller's screen gets
// both halves under their titles.
TEST_P(RemoteCallKeysTest, TheSplitScreenForAnAnsiCaller) {
  StartAtTheBar();
  Press(kAltC);
  ExpectSoon("the sysop's title at the caller", [&] { return CallerGotSinceKey("Sysop of the Sample BBS"); });
  ExpectSoon("the split screen on the sysop's screen", [&] { return InChat(); });
  Press("hello");
  ExpectSoon("the sysop's text at the caller", [&] { return CallerGotSinceKey("hello"); });
  Press(kEsc);
  ExpectSoon("the chat's end", [&] { return BackAtTheBar(); }, kEffectMs + 200);
  EndAtTheBar();
}

TEST_P(RemoteCallKeysTest, TheSplitScreenForAnAvatarCaller) {
  ChangeCaller([](ExitInfoRecord& r) {
    r.set_user_attr1(r.user_attr1() & ~0x08);
    r.set_user_attr2(r.user_attr2() | 0x02);
  });
  StartAtTheBar();
  Press(kAltC);
  ExpectSoon("the sysop's title at the caller", [&] { return CallerGotSinceKey("Sysop of the Sample BBS"); });
  ExpectSoon("the split screen on the sysop's screen", [&] { return InChat(); });
  Press(kEsc);
  ExpectSoon("the chat's end", [&] { return BackAtTheBar(); }, kEffectMs + 200);
  EndAtTheBar();
}

// Shift held: the line chat, whatever the caller's terminal can do.
TEST_P(RemoteCallKeysTest, AltWithShiftGivesTheLineChat) {
  StartAtTheBar();
  Press(kAltShiftC);
  ExpectSoon("the line chat's help", [&] { return screen_.Shows("Press ^A for capture"); });
  EXPECT_FALSE(CallerGotSinceKey("Sysop of the Sample BBS"));
  Press(kEsc);
  ExpectSoon("the end text", [&] { return CallerGotSinceKey("Sysop chat mode ended"); }, kEffectMs + 200);
  EndAtTheBar();
}

// VornChat names the forms the sysop allows: EMSI alone, for an ANSI caller
// without EMSI, leaves the line chat.
TEST_P(RemoteCallKeysTest, VornChatWithoutTheCallersFormGivesTheLineChat) {
  StartAtTheBar({"VornChat=EMSI"});
  Press(kAltC);
  ExpectSoon("the line chat's help", [&] { return screen_.Shows("Press ^A for capture"); });
  Press(kEsc);
  ExpectSoon("the end text", [&] { return CallerGotSinceKey("Sysop chat mode ended"); }, kEffectMs + 200);
  EndAtTheBar();
}

// The external chat program in place of the door's own chat.
TEST_P(RemoteCallKeysTest, TheExternalChatProgramRunsInsteadOfTheChat) {
  const std::string program = Script("chat.sh", "echo chatted > \"$(dirname \"$0\")/chat.ran\"\n");
  ChangeHost([&](HostConfig& c) { c.set_external_chat_command(program); });
  StartAtTheBar();
  Press(kAltC);
  ExpectSoon("the program's run", [&] { return fs::exists(root.File("chat.ran")); });
  EXPECT_FALSE(screen_.Shows("Press ^A for capture"));
  EndAtTheBar();
}

// An EMSI caller whose terminal offers its chat: the request goes out at
// once, the answer starts the chat at once, and the leave request ends it.
TEST_P(RemoteCallKeysTest, TheEmsiChatStartsAsSoonAsTheTerminalAnswers) {
  ChangeCaller([](ExitInfoRecord& r) {
    r.set_emsi_session(true);
    r.set_emsi_capabilities("CHT,ZAP");
  });
  StartAtTheBar();
  Press(kAltC);
  ExpectSoon("the request", [&] { return CallerGotSinceKey(kEmsiEnter); });
  caller_->Send(kEmsiAck);
  pressed_ = Steady::now();  // the chat starts from the answer
  ExpectSoon("the chat's screen", [&] { return InChat(); });
  EXPECT_EQ(SinceKey().find(kEmsiEnter), SinceKey().rfind(kEmsiEnter)) << "one request";
  Press("hello");
  ExpectSoon("the sysop's text at the caller", [&] { return CallerGotSinceKey("hello"); });
  Press(kEsc);
  ExpectSoon("the leave request", [&] { return CallerGotSinceKey(kEmsiLeave); }, kEffectMs + 200);
  caller_->Send(kEmsiAck);
  EndAtTheBar();
}

// A terminal that refuses the EMSI chat: three requests, then the split
// screen for an ANSI caller.
TEST_P(RemoteCallKeysTest, ARefusedEmsiChatFallsBackToTheSplitScreen) {
  ChangeCaller([](ExitInfoRecord& r) {
    r.set_emsi_session(true);
    r.set_emsi_capabilities("CHT");
  });
  StartAtTheBar();
  Press(kAltC);
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    const std::size_t requests_before = [&] {
      std::size_t count = 0;
      for (std::size_t at = SinceKey().find(kEmsiEnter); at != std::string::npos;
           at = SinceKey().find(kEmsiEnter, at + 1)) {
        ++count;
      }
      return count;
    }();
    EXPECT_EQ(requests_before, static_cast<std::size_t>(n - 1));
    pressed_ = Steady::now();
    ExpectSoon("the next request", [&] {
      std::size_t count = 0;
      for (std::size_t at = SinceKey().find(kEmsiEnter); at != std::string::npos;
           at = SinceKey().find(kEmsiEnter, at + 1)) {
        ++count;
      }
      return count == static_cast<std::size_t>(n);
    });
    caller_->Send(kEmsiNak);
  }
  pressed_ = Steady::now();
  ExpectSoon("the split screen", [&] { return CallerGotSinceKey("Sysop of the Sample BBS"); });
  ExpectSoon("the split screen on the sysop's screen", [&] { return InChat(); });
  EXPECT_EQ(SinceKey().find(kEmsiLeave), std::string::npos) << "no leave request";
  Press(kEsc);
  ExpectSoon("the chat's end", [&] { return BackAtTheBar(); }, kEffectMs + 200);
  EndAtTheBar();
}

INSTANTIATE_TEST_SUITE_P(Lines, RemoteCallKeysTest,
                         ::testing::Values(Line::kSocketPair, Line::kTelnet, Line::kSerial),
                         LineName);

}  // namespace
}  // namespace vorn::test
