// The caller's line opened through the FOSSIL layer on each real backend:
// a caller who hangs up ends the call in order, and socket lines have TCP
// keepalive on.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "door/startup.h"
#include "input/delay.h"
#include "input/key_input.h"
#include "link/fossil.h"
#include "platform/clock.h"
#include "platform/ending.h"
#include "platform/link_open.h"
#include "platform/platform.h"
#include "support/door_state.h"
#include "support/door_test.h"
#include "support/loopback_port.h"
#include "support/temp_dir.h"

namespace vorn::test {
namespace {

using SteadyClock = std::chrono::steady_clock;

int MsLeft(SteadyClock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Reads from fd until `want` has arrived or the time is up; true when it has.
bool ReadUntil(int fd, char want, int timeout_ms) {
  const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, MsLeft(deadline)) <= 0) return false;
    char buf[256];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    for (ssize_t i = 0; i < n; ++i) {
      if (buf[i] == want) return true;
    }
  }
}

// Waits for the child's end up to timeout_ms: its exit code, 128 + n for a
// signal n, or -1 when it did not end in time (it is then killed).
int WaitForChild(pid_t pid, int timeout_ms) {
  const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeout_ms);
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (MsLeft(deadline) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      if (pidfd >= 0) close(pidfd);
      return -1;
    }
    // The descriptor of the child becomes readable when it ends; without
    // one, look again in short steps.
    pollfd p{pidfd, POLLIN, 0};
    poll(&p, pidfd >= 0 ? 1 : 0, pidfd >= 0 ? MsLeft(deadline) : 5);
  }
  if (pidfd >= 0) close(pidfd);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// A remote call waiting for a key on the line VORN_COM1 names, with the real
// clock: the caller on the other end of that line.
class CallerLineTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    real_clock = MakeLinuxClock();
    ChangePlatform().clock = real_clock.get();
    ChangePlatform().open_link = &OpenLinuxLink;
    door.door_started = true;
    door.local_mode = false;
    door.exitinfo.set_time_left(60);
    SetLogFileName(dir.File("VORN.LOG"));
  }
  void TearDown() override {
    ResetFossil();
    unsetenv("VORN_COM1");
  }

  std::string Log() const { return dir.Read("VORN.LOG"); }

  // Forks a door that opens VORN_COM1=com1 (after `prepare` in the child),
  // sends "R" to say it is ready, then waits for keys until its call ends.
  // The child's exit code is the ending's, 200 for a run-time error, 100 when
  // GetKey returned at all.
  pid_t StartDoor(const std::string& com1, const std::function<void()>& prepare = {}) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    int code = 100;
    try {
      if (prepare) prepare();
      setenv("VORN_COM1", com1.c_str(), 1);
      SetComPort(0);
      InitFossil();
      SendChar('R');
      DrainOutput();
      for (;;) GetKey();
    } catch (const DoorEnding& ending) {
      code = ending.error_number != 0 ? 200 : ending.exit_code;
    } catch (...) {
      code = 101;
    }
    _exit(code);
  }

  // The caller sees the door ready, hangs up with `hang_up`, and the door
  // ends with code 0 after logging the lost carrier.
  void ExpectHangUpEndsTheCall(pid_t door_pid, int caller_fd, const std::function<void()>& hang_up) {
    ASSERT_GT(door_pid, 0);
    ASSERT_TRUE(ReadUntil(caller_fd, 'R', 10000)) << "the door opened the line";
    hang_up();
    EXPECT_EQ(WaitForChild(door_pid, 10000), 0);
    EXPECT_NE(Log().find("Carrier lost."), std::string::npos) << Log();
  }

  std::unique_ptr<Clock> real_clock;
  TempDir dir;
};

TEST_F(CallerLineTest, HangUpOnAnInheritedSocket) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  const pid_t pid = StartDoor("fd:" + std::to_string(pair[0]), [&] { close(pair[1]); });
  close(pair[0]);
  ExpectHangUpEndsTheCall(pid, pair[1], [&] { close(pair[1]); });
}

TEST_F(CallerLineTest, HangUpOnStandardInputAndOutput) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  const pid_t pid = StartDoor("stdio", [&] {
    dup2(pair[0], 0);
    dup2(pair[0], 1);
    close(pair[0]);
    close(pair[1]);
  });
  close(pair[0]);
  ExpectHangUpEndsTheCall(pid, pair[1], [&] { close(pair[1]); });
}

// Connects to 127.0.0.1:port, trying again while nobody listens yet, up to
// timeout_ms; the connected socket or -1.
int ConnectLoopback(int port, int timeout_ms) {
  const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeout_ms);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  while (MsLeft(deadline) > 0) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
    close(fd);
    pollfd none{-1, 0, 0};
    poll(&none, 0, 5);  // the door is not listening yet
  }
  return -1;
}

TEST_F(CallerLineTest, HangUpOnAnAcceptedConnection) {
  const int port = FreeLoopbackPort();
  ASSERT_GT(port, 0);
  const pid_t pid = StartDoor("listen:127.0.0.1:" + std::to_string(port));
  const int caller = ConnectLoopback(port, 10000);
  ASSERT_GE(caller, 0);
  ExpectHangUpEndsTheCall(pid, caller, [&] { close(caller); });
}

TEST_F(CallerLineTest, HangUpOnASerialDeviceOfAPseudoTerminalPair) {
  ASSERT_EQ(system("command -v socat >/dev/null 2>&1"), 0) << "socat is not installed (tools/install_deps.sh)";
  // socat links two pseudo-terminals: the door's device and the caller's.
  int err_pipe[2];
  ASSERT_EQ(pipe(err_pipe), 0);
  const pid_t socat = fork();
  if (socat == 0) {
    dup2(err_pipe[1], 2);
    close(err_pipe[0]);
    execlp("socat", "socat", "-d", "-d", "pty,raw,echo=0", "pty,raw,echo=0,wait-slave",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(err_pipe[1]);
  // However the test ends, socat does not outlive it.
  struct Reaper {
    pid_t pid;
    ~Reaper() {
      if (waitpid(pid, nullptr, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
    }
  } reaper{socat};
  // Reads socat's reports until `text` has come `times` times.
  std::string said;
  auto count = [&](const std::string& text) {
    int n = 0;
    for (std::size_t at = said.find(text); at != std::string::npos; at = said.find(text, at + 1)) ++n;
    return n;
  };
  auto socat_says = [&](const std::string& text, int times = 1) {
    const auto deadline = SteadyClock::now() + std::chrono::seconds(10);
    while (count(text) < times && MsLeft(deadline) > 0) {
      pollfd p{err_pipe[0], POLLIN, 0};
      if (poll(&p, 1, MsLeft(deadline)) <= 0) break;
      char buf[512];
      const ssize_t n = read(err_pipe[0], buf, sizeof buf);
      if (n <= 0) break;
      said.append(buf, static_cast<std::size_t>(n));
    }
    return count(text) >= times;
  };
  // Both terminals exist; socat waits for the caller to open his, and ends
  // when the caller closes it again.
  ASSERT_TRUE(socat_says("PTY is", 2)) << said;
  // The devices as socat names them: the door's first, the caller's second.
  std::vector<std::string> ptys;
  for (std::size_t at = said.find("PTY is "); at != std::string::npos;
       at = said.find("PTY is ", at + 1)) {
    const std::size_t from = at + 7;
    ptys.push_back(said.substr(from, said.find('\n', from) - from));
  }
  ASSERT_EQ(ptys.size(), 2u) << said;
  const std::string door_dev = ptys[0], caller_dev = ptys[1];
  const int caller = open(caller_dev.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(caller, 0);
  termios t;
  ASSERT_EQ(tcgetattr(caller, &t), 0);
  cfmakeraw(&t);
  ASSERT_EQ(tcsetattr(caller, TCSANOW, &t), 0);
  ASSERT_TRUE(socat_says("starting data transfer loop")) << said;

  const pid_t pid = StartDoor(door_dev, [&] { close(caller); });
  ExpectHangUpEndsTheCall(pid, caller, [&] { close(caller); });
  // With the caller's end closed socat ends, and the door's device with it.
  EXPECT_GE(WaitForChild(socat, 10000), 0);
  close(err_pipe[0]);
}

// The poll after the idle wait in which the caller hung up is the one that
// ends the call: nothing the link remembers hides the hang-up.
TEST_F(CallerLineTest, FirstPollAfterTheHangUpEndsTheCall) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  setenv("VORN_COM1", ("fd:" + std::to_string(pair[0])).c_str(), 1);
  SetComPort(0);
  InitFossil();
  EXPECT_FALSE(PollInput());
  close(pair[1]);
  ReleaseTimeSlice();
  const auto ending = EndingOf([] { PollInput(); });
  ASSERT_TRUE(ending.has_value());
  EXPECT_EQ(ending->exit_code, 0);
  EXPECT_EQ(ending->error_number, 0);
  EXPECT_NE(Log().find("Carrier lost."), std::string::npos) << Log();
  ResetFossil();
  close(pair[0]);
}

// --- TCP keepalive --------------------------------------------------------------

int IntOption(int fd, int level, int name) {
  int value = -1;
  socklen_t len = sizeof value;
  if (getsockopt(fd, level, name, &value, &len) != 0) return -1;
  return value;
}

TEST_F(CallerLineTest, InheritedTcpConnectionGetsKeepalive) {
  const int port = FreeLoopbackPort();
  ASSERT_GT(port, 0);
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  const int caller = ConnectLoopback(port, 5000);
  ASSERT_GE(caller, 0);
  const int line = accept(listener, nullptr, nullptr);
  ASSERT_GE(line, 0);
  close(listener);
  ASSERT_EQ(IntOption(line, SOL_SOCKET, SO_KEEPALIVE), 0) << "off until the door opens the line";

  setenv("VORN_COM1", ("fd:" + std::to_string(line)).c_str(), 1);
  SetComPort(0);
  InitFossil();
  EXPECT_EQ(IntOption(line, SOL_SOCKET, SO_KEEPALIVE), 1);
  EXPECT_GT(IntOption(line, IPPROTO_TCP, TCP_KEEPIDLE), 0);
  EXPECT_GT(IntOption(line, IPPROTO_TCP, TCP_USER_TIMEOUT), 0);

  ResetFossil();
  close(line);
  close(caller);
}

TEST_F(CallerLineTest, AcceptedConnectionGetsKeepalive) {
  const int port = FreeLoopbackPort();
  ASSERT_GT(port, 0);
  setenv("VORN_COM1", ("listen:127.0.0.1:" + std::to_string(port)).c_str(), 1);
  int caller = -1;
  std::thread calling([&] { caller = ConnectLoopback(port, 10000); });
  SetComPort(0);
  InitFossil();
  calling.join();
  ASSERT_GE(caller, 0);
  ASSERT_NE(CurrentLink(), nullptr);
  // The connection the door accepted is the one a child would inherit.
  const std::string line_value = CurrentLink()->ChildSpec();
  ASSERT_EQ(line_value.rfind("fd:", 0), 0u) << line_value;
  const int line = std::atoi(line_value.c_str() + 3);
  EXPECT_EQ(IntOption(line, SOL_SOCKET, SO_KEEPALIVE), 1);
  EXPECT_GT(IntOption(line, IPPROTO_TCP, TCP_KEEPIDLE), 0);
  ResetFossil();
  close(caller);
}

}  // namespace
}  // namespace vorn::test
