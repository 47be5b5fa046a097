// The door program on the sample host with the caller's line handed over in
// each way the hosts of today hand it: on standard input and output (a
// socket, a pseudo-terminal) with no VORN_COM1, a host's port the door
// connects to (IPv4, IPv6), a Unix socket, and a raw TCP port behind a
// gateway that speaks no telnet. Each call runs to a choice: the bar reaches
// the caller, a key comes back, the menu is rewritten and the caller's
// record written back.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <string>

#include "e2e/sample_host.h"
#include "support/door_process.h"
#include "support/loopback_port.h"

namespace vorn::test {
namespace {

// A listener the door connects to, as a host that waits for its door: on a
// free port of `address` (127.0.0.1 or ::1), or on a Unix socket.
int ListenTcp(const std::string& address, int& port) {
  const bool v6 = address.find(':') != std::string::npos;
  sockaddr_in6 a6{};
  sockaddr_in a4{};
  sockaddr* a = v6 ? reinterpret_cast<sockaddr*>(&a6) : reinterpret_cast<sockaddr*>(&a4);
  socklen_t len = v6 ? sizeof a6 : sizeof a4;
  a6.sin6_family = AF_INET6;
  a4.sin_family = AF_INET;
  if (v6) {
    inet_pton(AF_INET6, address.c_str(), &a6.sin6_addr);
  } else {
    inet_pton(AF_INET, address.c_str(), &a4.sin_addr);
  }
  const int fd = socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || bind(fd, a, len) != 0 || listen(fd, 1) != 0) return -1;
  getsockname(fd, a, &len);
  port = ntohs(v6 ? a6.sin6_port : a4.sin_port);
  return fd;
}

int ListenUnix(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  path.copy(a.sun_path, sizeof a.sun_path - 1);
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 1) != 0) return -1;
  return fd;
}

// The connection the door makes to `listener`, or -1 when none comes in time.
int AcceptTheDoor(int listener) {
  pollfd p{listener, POLLIN, 0};
  if (poll(&p, 1, kTimeout) != 1) return -1;
  return accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

// A connection to the door listening on 127.0.0.1:port, tried until the
// door listens.
int CallTheDoor(int port, DoorProcess& door) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeout);
  while (std::chrono::steady_clock::now() < deadline && door.Running()) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
    close(fd);
    pollfd none{-1, 0, 0};
    poll(&none, 0, 20);
  }
  return -1;
}

class LineHandoverTest : public SampleDoorTest {
 protected:
  // The call on the line already handed over: the bar, a choice of No, the
  // door's end, the files as the choice leaves them.
  void CallToAChoice(DoorProcess& door) {
    ASSERT_TRUE(door.WaitFor(kBarReady, kTimeout)) << door.Received();
    door.Send("n\r");
    EXPECT_EQ(door.Wait(kTimeout), 0) << ReadFile(root.File("door.out"));
    EXPECT_EQ(ReadFile(MenuPath()), PatchedMenu(menu_before, [](int) { return '\x01'; }));
    ExpectRecordWrittenBack();
  }

  // The door started with VORN_COM1=`line`, which it connects to the host's
  // `listener` (closed here) with, and the call on that connection.
  void CallThrough(int listener, const std::string& line) {
    WriteSample();
    caller_line = false;
    auto door = Start({}, {"RA=" + Ra(), "VORN_COM1=" + line});
    const int connection = AcceptTheDoor(listener);
    close(listener);
    ASSERT_GE(connection, 0) << "the door did not connect";
    door->TakeCallerLine(connection);
    CallToAChoice(*door);
  }
};

TEST_F(LineHandoverTest, ASocketOnStandardInputWithNoVornCom1) {
  WriteSample();
  handover = Handover::kStdinSocket;
  auto door = Start();
  CallToAChoice(*door);
}

// A pseudo-terminal as the host leaves it, echo and output processing on:
// the door makes it raw for the call, so the caller's keys come back to him
// from nowhere but the door and no line end gains a second CR, and puts the
// modes back afterwards.
TEST_F(LineHandoverTest, APseudoTerminalOnStandardInputAndOutput) {
  WriteSample();
  handover = Handover::kStdinTerminal;
  auto door = Start();
  const termios before = door->LineModesBefore();
  ASSERT_NE(before.c_lflag & ECHO, 0u) << "the terminal starts in its default modes";
  ASSERT_NE(before.c_oflag & ONLCR, 0u);
  ASSERT_TRUE(door->WaitFor(kBarReady, kTimeout)) << door->Received();
  const std::size_t typed_at = door->Received().size();
  // Keys the bar does not take, then a choice: none of them is echoed.
  door->Send("#%");
  door->Send("n\r");
  EXPECT_EQ(door->Wait(kTimeout), 0) << ReadFile(root.File("door.out"));
  const std::string& got = door->Received();
  EXPECT_NE(got.find("\r\n"), std::string::npos) << "the title screen's lines end in CR LF";
  EXPECT_EQ(got.find("\r\r\n"), std::string::npos) << "a line end went out as CR CR LF";
  EXPECT_EQ(got.find_first_of("#%", typed_at), std::string::npos) << "a key came back as an echo";
  EXPECT_EQ(ReadFile(MenuPath()), PatchedMenu(menu_before, [](int) { return '\x01'; }));
  ExpectRecordWrittenBack();
  const termios after = door->LineModes();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
}

TEST_F(LineHandoverTest, TheDoorConnectsToTheHostsPortOnIpv4AndIpv6) {
  for (const std::string address : {"127.0.0.1", "::1"}) {
    SCOPED_TRACE(address);
    int port = 0;
    const int listener = ListenTcp(address, port);
    ASSERT_GE(listener, 0) << "no loopback for " << address;
    const std::string host = address.find(':') != std::string::npos ? "[" + address + "]" : address;
    CallThrough(listener, "connect:" + host + ":" + std::to_string(port));
  }
}

TEST_F(LineHandoverTest, TheDoorConnectsToAUnixSocket) {
  const std::string path = root.File("node1.sock");
  const int listener = ListenUnix(path);
  ASSERT_GE(listener, 0);
  CallThrough(listener, "unix:" + path);
}

// Behind a gateway that speaks no telnet, no negotiation reaches the caller:
// not one FFh byte, where the telnet offer would begin with one.
TEST_F(LineHandoverTest, ARawListeningPortSendsNoTelnet) {
  WriteSample();
  const int port = FreeLoopbackPort();
  caller_line = false;
  auto door = Start({}, {"RA=" + Ra(), "VORN_COM1=listen:127.0.0.1:" + std::to_string(port) + ",raw"});
  const int line = CallTheDoor(port, *door);
  ASSERT_GE(line, 0) << "the door did not listen";
  door->TakeCallerLine(line);
  ASSERT_TRUE(door->WaitFor(kBarReady, kTimeout)) << door->Received();
  EXPECT_EQ(door->Received().find('\xff'), std::string::npos) << "a telnet command was sent";
  door->Send("n\r");
  EXPECT_EQ(door->Wait(kTimeout), 0);
  EXPECT_EQ(door->Received().find('\xff'), std::string::npos) << "a telnet command was sent";
  EXPECT_EQ(ReadFile(MenuPath()), PatchedMenu(menu_before, [](int) { return '\x01'; }));
  ExpectRecordWrittenBack();
}

// The node as the Remote Access work-alikes on Linux lay it out: lower-case
// names, a directory per node, the caller's terminal as the door's standard
// input and output. The host reads exitinfo.bbs back when its time stamp
// changed: it must change, under the name the host wrote.
TEST_F(LineHandoverTest, TheLowerCaseNodeOfAWorkAlikeHostRunsToAChoice) {
  lower_case = true;
  node_dir = root.path() + "/ra/node1";
  WriteSample("--remote --lower-case --multi-line");
  // The host wrote the record a while ago.
  const timespec written[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, ExitInfoPath().c_str(), written, 0), 0);
  struct stat st_before;
  ASSERT_EQ(stat(ExitInfoPath().c_str(), &st_before), 0);

  handover = Handover::kStdinTerminal;
  auto door = Start();
  CallToAChoice(*door);

  struct stat st_after;
  ASSERT_EQ(stat(ExitInfoPath().c_str(), &st_after), 0);
  EXPECT_GT(st_after.st_mtim.tv_sec, st_before.st_mtim.tv_sec) << "exitinfo.bbs kept its time stamp";
  // Written back under the host's own names, and nothing beside them.
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(NodeDir())) names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"dorinfo1.def", "exitinfo.bbs"}));
}

}  // namespace
}  // namespace vorn::test
