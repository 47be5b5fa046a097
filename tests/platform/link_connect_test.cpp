// The lines the door connects to itself: a host's TCP port (IPv4 and IPv6)
// and a Unix stream socket; raw or telnet; and the ways a connection is not
// made: refused, unanswered, a queue that stays full, a path that is wrong.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <gtest/gtest.h>

#include "link_test_util.h"
#include "platform/link_connect.h"
#include "platform/link_fd.h"
#include "platform/platform.h"
#include "platform/signals.h"
#include "support/loopback_port.h"
#include "support/temp_dir.h"

namespace vorn {
namespace {

using test::Bin;
using test::ReadExactly;
using test::ReceiveText;
using test::SendText;
using test::WaitFor;
using test::WriteAll;

const std::string kOffer = Bin("\xff\xfb\x01\xff\xfb\x03\xff\xfb\x00\xff\xfd\x00");

// A TCP listener on a free port of `address` (127.0.0.1 or ::1), or -1.
int ListenOn(const std::string& address, int backlog, int& port) {
  sockaddr_storage a{};
  socklen_t len = 0;
  const bool v6 = address.find(':') != std::string::npos;
  if (v6) {
    auto* a6 = reinterpret_cast<sockaddr_in6*>(&a);
    a6->sin6_family = AF_INET6;
    inet_pton(AF_INET6, address.c_str(), &a6->sin6_addr);
    len = sizeof *a6;
  } else {
    auto* a4 = reinterpret_cast<sockaddr_in*>(&a);
    a4->sin_family = AF_INET;
    inet_pton(AF_INET, address.c_str(), &a4->sin_addr);
    len = sizeof *a4;
  }
  const int fd = socket(a.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0 || listen(fd, backlog) != 0) {
    if (fd >= 0) close(fd);
    return -1;
  }
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  port = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&a)->sin6_port : reinterpret_cast<sockaddr_in*>(&a)->sin_port);
  return fd;
}

int ListenOnUnix(const std::string& path, int backlog) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  path.copy(a.sun_path, sizeof a.sun_path - 1);
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, backlog) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// The link and the host's end of it, talking both ways; the link's first
// bytes are the telnet offer when it speaks telnet, and nothing else.
void ExpectAConversation(Link& link, int host_end, bool telnet) {
  if (telnet) {
    EXPECT_EQ(ReadExactly(host_end, kOffer.size()), kOffer);
    // A data byte FFh is doubled by the host and comes to the door once.
    WriteAll(host_end, Bin("\xff\xfd\x01\xff\xfd\x03\xff\xfd\x00\xff\xfb\x00" "a\xff\xff" "b"));
  } else {
    WriteAll(host_end, Bin("a\xff" "b"));
  }
  ASSERT_TRUE(WaitFor([&] { return (link.Status() & kStatusDataReady) != 0; }, &link));
  EXPECT_EQ(ReceiveText(link, 3), "a\xff" "b");
  SendText(link, "x\xffy");
  link.Pump();
  EXPECT_EQ(ReadExactly(host_end, telnet ? 4 : 3), telnet ? "x\xff\xffy" : "x\xffy");
}

// What the child program started by the door inherits: the connected
// socket, blocking again, under its own number.
void ExpectAnInheritableBlockingSocket(const Link& link) {
  const std::string inherited = link.ChildSpec();
  ASSERT_EQ(inherited.rfind("fd:", 0), 0u) << inherited;
  const int fd = std::stoi(inherited.substr(3));
  EXPECT_EQ(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
}

TEST(ConnectLink, ToTheHostsPortOnIpv4AndIpv6RawOrTelnet) {
  struct Case {
    const char* address;
    bool telnet;
  };
  for (const Case& c : {Case{"127.0.0.1", false}, Case{"127.0.0.1", true}, Case{"::1", false},
                        Case{"::1", true}}) {
    SCOPED_TRACE(std::string(c.address) + (c.telnet ? " telnet" : " raw"));
    int port = 0;
    const int listener = ListenOn(c.address, 1, port);
    ASSERT_GE(listener, 0) << "no loopback for " << c.address;
    std::string error;
    auto link = ConnectToHost(c.address, port, c.telnet, error);
    ASSERT_TRUE(link) << error;
    const int host_end = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(host_end, 0);
    ExpectAConversation(*link, host_end, c.telnet);
    ExpectAnInheritableBlockingSocket(*link);
    EXPECT_EQ(link->ChildSpec().find(",telnet") != std::string::npos, c.telnet) << link->ChildSpec();
    link.reset();
    // The link owns the connection: the host sees it end with the link.
    char byte;
    EXPECT_EQ(read(host_end, &byte, 1), 0);
    close(host_end);
    close(listener);
  }
}

TEST(ConnectLink, ARefusedPortIsAnErrorThatNamesIt) {
  const int port = test::FreeLoopbackPort();
  std::string error;
  EXPECT_FALSE(ConnectToHost("127.0.0.1", port, false, error));
  EXPECT_NE(error.find("cannot connect to 127.0.0.1:" + std::to_string(port) + ": Connection refused"),
            std::string::npos)
      << error;
  EXPECT_FALSE(ConnectToHost("::1", port, false, error));
  EXPECT_NE(error.find("[::1]:" + std::to_string(port)), std::string::npos) << error;
}

// A host that does not answer: a listener whose queue is full takes no
// further connection, the kernel drops the next one's first packet, and that
// connection hangs.
struct SilentHost {
  SilentHost() {
    listener = ListenOn("127.0.0.1", 0, port);
    std::string error;
    if (listener >= 0) first = ConnectToHost("127.0.0.1", port, false, error, 2000);
  }
  ~SilentHost() {
    if (listener >= 0) close(listener);
  }
  bool ready() const { return listener >= 0 && first != nullptr; }
  int listener = -1, port = 0;
  std::unique_ptr<Link> first;  // the one connection its queue holds
};

TEST(ConnectLink, AHostThatNeverAnswersIsGivenUpAtTheTimeLimit) {
  SilentHost host;
  ASSERT_TRUE(host.ready());
  std::string error;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(ConnectToHost("127.0.0.1", host.port, false, error, 300));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_NE(error.find("no answer"), std::string::npos) << error;
  EXPECT_GE(took, std::chrono::milliseconds(300));
  EXPECT_LT(took, std::chrono::seconds(5)) << "the time limit holds";
}

TEST(ConnectLink, TheAddressesOfANameAreLookedUpWithoutConnecting) {
  std::string addresses, error;
  ASSERT_TRUE(LookUpHost("127.0.0.1", 23, addresses, error)) << error;
  EXPECT_EQ(addresses, "127.0.0.1");
  ASSERT_TRUE(LookUpHost("::1", 23, addresses, error)) << error;
  EXPECT_EQ(addresses, "::1");
  ASSERT_TRUE(LookUpHost("localhost", 23, addresses, error)) << error;
  EXPECT_NE(addresses.find("127.0.0.1"), std::string::npos) << addresses;
}

TEST(UnixLink, ToAListeningSocketRawOrTelnet) {
  for (const bool telnet : {false, true}) {
    SCOPED_TRACE(telnet ? "telnet" : "raw");
    test::TempDir dir;
    const std::string path = dir.File("node1.sock");
    const int listener = ListenOnUnix(path, 1);
    ASSERT_GE(listener, 0);
    std::string error;
    auto link = ConnectToUnixSocket(path, telnet, error);
    ASSERT_TRUE(link) << error;
    const int host_end = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(host_end, 0);
    ExpectAConversation(*link, host_end, telnet);
    ExpectAnInheritableBlockingSocket(*link);
    // The caller hangs up: the line loses its carrier.
    close(host_end);
    EXPECT_TRUE(WaitFor([&] { return (link->Status() & kStatusCarrier) == 0; }, link.get()));
    close(listener);
  }
}

TEST(UnixLink, AFullQueueIsWaitedForWithinTheTimeLimit) {
  test::TempDir dir;
  const std::string path = dir.File("busy.sock");
  const int listener = ListenOnUnix(path, 0);
  ASSERT_GE(listener, 0);
  std::string error;
  // One connection fills the queue of a listener with a backlog of 0.
  auto first = ConnectToUnixSocket(path, false, error, 1000);
  ASSERT_TRUE(first) << error;
  EXPECT_FALSE(ConnectToUnixSocket(path, false, error, 200));
  EXPECT_NE(error.find("no answer"), std::string::npos) << error;
  // Once the host takes the first, the next gets its turn.
  std::thread host([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const int taken = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (taken >= 0) close(taken);
  });
  auto second = ConnectToUnixSocket(path, false, error, 5000);
  host.join();
  EXPECT_TRUE(second) << error;
  close(listener);
}

TEST(UnixLink, WhatIsNoListeningSocketIsAnError) {
  test::TempDir dir;
  dir.Write("plain.file", "x");
  const int listener = ListenOnUnix(dir.File("gone.sock"), 1);
  ASSERT_GE(listener, 0);
  close(listener);  // the socket file stays, nobody listens
  struct Case {
    std::string path, reason;
  };
  const Case cases[] = {
      {dir.File("missing.sock"), "No such file or directory"},
      {dir.File("plain.file"), "Connection refused"},
      {dir.File("gone.sock"), "Connection refused"},
      {"/" + std::string(120, 'x'), "longer than a socket's 107 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string error;
    EXPECT_FALSE(ConnectToUnixSocket(c.path, false, error));
    EXPECT_EQ(error.rfind("cannot connect to " + c.path + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

// A request to end the door (SIGTERM) while the host does not answer stops
// the wait at once.
TEST(ConnectLink, TerminateRequestEndsTheWaitForTheHost) {
  InstallSignalHandlers();
  ResetSignalFlags();
  SilentHost host;
  ASSERT_TRUE(host.ready());
  std::string error;
  std::thread stopper([] {
    usleep(50 * 1000);
    raise(SIGTERM);
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(ConnectToHost("127.0.0.1", host.port, false, error, 60000));
  stopper.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_NE(error.find("stopped while connecting"), std::string::npos) << error;
  ResetSignalFlags();
}

}  // namespace
}  // namespace vorn
