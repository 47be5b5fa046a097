// The listening backend: a caller connects over TCP and speaks telnet.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>

#include "link_test_util.h"
#include "platform/link_fd.h"
#include "platform/link_listen.h"
#include "platform/link_open.h"
#include "platform/platform.h"
#include "platform/signals.h"
#include "support/loopback_port.h"

#include <csignal>

namespace vorn {
namespace {

using test::Bin;
using test::ReadExactly;
using test::ReceiveText;
using test::ScopedEnv;
using test::SendText;
using test::WaitFor;
using test::WriteAll;

// The offer holds zero bytes, and a std::string made straight from the literal would stop at the
// first of them, so it is built through Bin. Its size, 12 bytes in four three-byte commands, also
// tells the tests how much to read before anything else arrives.
const std::string kOffer = Bin("\xff\xfb\x01\xff\xfb\x03\xff\xfb\x00\xff\xfd\x00");

// Listening on port 0 lets the kernel pick a free port, so the number has to be read back from the
// socket.
int BoundPort(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  return ntohs(a.sin_port);
}

int Connect(int port) { return test::ConnectToLoopback(port); }

int IntOption(int fd, int level, int name) {
  // Starts at -1 so that a failed getsockopt can't match an expected value.
  int v = -1;
  socklen_t len = sizeof v;
  getsockopt(fd, level, name, &v, &len);
  return v;
}

// A caller connected to a door listening on a free loopback port.
struct Call {
  int port = 0;
  int caller = -1;
  std::unique_ptr<Link> link;
  std::string error;
  // All three steps run on one thread. On failure link stays null and error holds the reason,
  // which is why each test asserts on link first.
  Call() {
    const int listener = ListenForCaller("127.0.0.1", 0, error);
    if (listener < 0) return;
    port = BoundPort(listener);
    caller = Connect(port);  // the backlog holds it until the accept
    link = AcceptCaller(listener, error);
  }
  // A test that closes caller itself must set it to -1, or this would close the number a second
  // time. The body runs before link is destroyed.
  ~Call() {
    if (caller >= 0) close(caller);
  }
};

TEST(ListenLink, CallerReadsTheOfferAndTheDoorReadsOnlyData) {
  Call call;
  ASSERT_TRUE(call.link) << call.error;
  // Taking the offer off the stream first makes the later reads at the caller start at the
  // replies.
  EXPECT_EQ(ReadExactly(call.caller, kOffer.size()), kOffer);

  // The caller answers the offer, asks for terminal type and window size,
  // sends a window size subnegotiation, and types.
  WriteAll(call.caller, Bin("\xff\xfd\x01\xff\xfd\x03\xff\xfd\x00\xff\xfb\x00"
                            "\xff\xfb\x18\xff\xfb\x1f"
                            "\xff\xfa\x1f\x00\x50\x00\x19\xff\xf0"
                            "ab\xff\xff" "c\r\x00" "d\r\n" "e\xff\xf1" "f"));
  ASSERT_TRUE(WaitFor([&] { return (call.link->Status() & kStatusDataReady) != 0; },
                      call.link.get()));
  // Nine bytes are left of what was typed: the doubled 0xff arrives as one, CR NUL and CR LF each
  // arrive as a single CR, and the two-byte command between e and f vanishes along with the
  // negotiation.
  EXPECT_EQ(ReceiveText(*call.link, 9), "ab\xff" "c\rd\ref");
  // ReadExactly gets only the caller's descriptor and can't drive the link, so the link is pumped
  // before the replies are read.
  call.link->Pump();
  // Only the two options the door does not want are answered.
  EXPECT_EQ(ReadExactly(call.caller, 6), Bin("\xff\xfe\x18\xff\xfe\x1f"));

  // On the way out each 0xff is doubled, so these three bytes reach the caller as five.
  SendText(*call.link, "\xff" "x\xff");
  call.link->Pump();
  EXPECT_EQ(ReadExactly(call.caller, 5), "\xff\xff" "x\xff\xff");
}

TEST(ListenLink, KeepaliveAndNoDelayOnTheConnection) {
  Call call;
  ASSERT_TRUE(call.link) << call.error;
  const int fd = call.link->WaitFd();
  EXPECT_EQ(IntOption(fd, SOL_SOCKET, SO_KEEPALIVE), 1);
  // A silent peer is probed after 30 seconds, then 6 times at 10 second intervals: 30 + 6 * 10 =
  // 90 seconds, the same limit as the 90000 milliseconds of TCP_USER_TIMEOUT for unacknowledged
  // data.
  EXPECT_EQ(IntOption(fd, IPPROTO_TCP, TCP_KEEPIDLE), 30);
  EXPECT_EQ(IntOption(fd, IPPROTO_TCP, TCP_KEEPINTVL), 10);
  EXPECT_EQ(IntOption(fd, IPPROTO_TCP, TCP_KEEPCNT), 6);
  EXPECT_EQ(IntOption(fd, IPPROTO_TCP, TCP_USER_TIMEOUT), 90000);
  EXPECT_EQ(IntOption(fd, IPPROTO_TCP, TCP_NODELAY), 1);
}

TEST(ListenLink, KeepaliveOnAnInheritedTcpConnectionToo) {
  std::string error;
  const int listener = ListenForCaller("127.0.0.1", 0, error);
  ASSERT_GE(listener, 0) << error;
  const int client = Connect(BoundPort(listener));
  const int server = accept(listener, nullptr, nullptr);
  close(listener);
  {
    // The inner scope destroys link before server is closed, so the link never outlives the
    // descriptor it was given by number.
    ScopedEnv env("VORN_COM1", "fd:" + std::to_string(server));
    auto link = OpenLinuxLink(0, error);
    ASSERT_TRUE(link) << error;
    EXPECT_EQ(IntOption(server, SOL_SOCKET, SO_KEEPALIVE), 1);
    EXPECT_EQ(IntOption(server, IPPROTO_TCP, TCP_USER_TIMEOUT), 90000);
    EXPECT_EQ(IntOption(server, IPPROTO_TCP, TCP_NODELAY), 1);
  }
  close(server);
  close(client);
}

TEST(ListenLink, ListeningSocketIsClosedAfterTheAccept) {
  Call call;
  ASSERT_TRUE(call.link) << call.error;
  EXPECT_LT(Connect(call.port), 0);  // nobody listens any more
}

TEST(ListenLink, CarrierLostWhenTheCallerCloses) {
  Call call;
  ASSERT_TRUE(call.link) << call.error;
  EXPECT_NE(call.link->Status() & kStatusCarrier, 0);
  close(call.caller);
  // Keeps the destructor of Call from closing the same number again.
  call.caller = -1;
  // The close reaches the door's end asynchronously, so the carrier is polled for rather than
  // checked once.
  EXPECT_TRUE(WaitFor([&] { return (call.link->Status() & kStatusCarrier) == 0; },
                      call.link.get()));
  EXPECT_EQ(call.link->Receive(), 0);
}

TEST(ListenLink, DtrDownHangsTheCallerUp) {
  Call call;
  ASSERT_TRUE(call.link) << call.error;
  // With the offer still unread, the read below would return one of its bytes instead of the 0
  // that marks end of stream.
  ReadExactly(call.caller, kOffer.size());
  call.link->SetDtr(false);
  EXPECT_EQ(call.link->Status() & kStatusCarrier, 0);
  char c;
  EXPECT_EQ(read(call.caller, &c, 1), 0);
}

void ExpectTheCallerAfterAProbe(bool resized);

// A port probe (connect, then close, sending nothing) comes before the
// caller: it is not taken for the call, and the caller who comes next is;
// also when a signal that ends nothing (the window resized) wakes the wait
// meanwhile.
TEST(ListenLink, AProbeThatClosesWithoutAWordIsNotTheCall) {
  for (const bool resized : {false, true}) {
    SCOPED_TRACE(resized ? "the window resized meanwhile" : "no signal");
    InstallSignalHandlers();
    ResetSignalFlags();
    ExpectTheCallerAfterAProbe(resized);
  }
}

void ExpectTheCallerAfterAProbe(bool resized) {
  std::string error;
  const int listener = ListenForCaller("127.0.0.1", 0, error);
  ASSERT_GE(listener, 0) << error;
  const int port = BoundPort(listener);
  std::thread callers([port, resized] {
    const int probe = Connect(port);
    if (resized) {
      // While the door waits to see whether the probe says anything.
      usleep(50 * 1000);
      kill(getpid(), SIGWINCH);
      usleep(50 * 1000);
    }
    close(probe);
    // The probe is looked at, and dropped, before the caller connects.
    usleep(100 * 1000);
    const int caller = Connect(port);
    WriteAll(caller, "hello");
    usleep(500 * 1000);
    close(caller);
  });
  auto link = AcceptCaller(listener, error);
  ASSERT_TRUE(link) << error;
  EXPECT_TRUE(WaitFor([&] { return (link->Status() & kStatusDataReady) != 0; }, link.get()));
  EXPECT_EQ(ReceiveText(*link, 5), "hello");
  callers.join();
}

// The line VORN_COM<port + 1>=listen:127.0.0.1:PORT<options> opens, on a
// port that was free a moment ago, and the caller connected to it.
struct EnvCall {
  EnvCall(int port_index, const std::string& options) {
    const int probe = ListenForCaller("127.0.0.1", 0, error);
    if (probe < 0) return;
    const int port = BoundPort(probe);
    close(probe);
    ScopedEnv env(LinkVariableName(port_index), "listen:127.0.0.1:" + std::to_string(port) + options);
    std::thread door([&] { link = OpenLinuxLink(port_index, error); });
    WaitFor([&] { return (caller = Connect(port)) >= 0; });
    door.join();
  }
  ~EnvCall() {
    if (caller >= 0) close(caller);
  }
  std::unique_ptr<Link> link;
  int caller = -1;
  std::string error;
};

TEST(ListenLink, OpenedFromTheEnvironment) {
  EnvCall call(2, "");
  ASSERT_TRUE(call.link) << call.error;
  ASSERT_GE(call.caller, 0);
  EXPECT_EQ(ReadExactly(call.caller, kOffer.size()), kOffer);
  const int fd = call.link->WaitFd();
  EXPECT_EQ(call.link->ChildSpec(), "fd:" + std::to_string(fd) + ",telnet");
  EXPECT_EQ(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
}

// Behind a gateway that speaks no telnet (a WebSocket gateway in front of
// the port): no offer, no command taken out of the input, no byte doubled.
TEST(ListenLink, RawSpeaksNoTelnetEveryByteIsData) {
  EnvCall call(0, ",raw");
  ASSERT_TRUE(call.link) << call.error;
  ASSERT_GE(call.caller, 0);
  Link& link = *call.link;
  const std::string typed = Bin("\xff\xfd\x01" "a\r\x00" "b\xff\xff");
  WriteAll(call.caller, typed);
  ASSERT_TRUE(WaitFor([&] { return (link.Status() & kStatusDataReady) != 0; }, &link));
  EXPECT_EQ(ReceiveText(link, typed.size()), typed);
  SendText(link, "\xffx\xff");
  link.Pump();
  // The first bytes the caller gets are the door's own, undoubled.
  EXPECT_EQ(ReadExactly(call.caller, 3), "\xffx\xff");
  EXPECT_EQ(link.ChildSpec(), "fd:" + std::to_string(link.WaitFd()));
}

TEST(ListenLink, PortInUseIsRefusedWithAReason) {
  std::string error;
  // This listener stays open until the end of the test, so the port is still held when
  // OpenLinuxLink tries it.
  const int taken = ListenForCaller("127.0.0.1", 0, error);
  ASSERT_GE(taken, 0) << error;
  ScopedEnv env("VORN_COM1", "listen:127.0.0.1:" + std::to_string(BoundPort(taken)));
  EXPECT_FALSE(OpenLinuxLink(0, error));
  EXPECT_NE(error.find("cannot listen"), std::string::npos) << error;
  close(taken);
}

TEST(ListenLink, UnknownHostIsRefusedWithAReason) {
  // The .invalid top-level domain is reserved and never resolves.
  ScopedEnv env("VORN_COM1", "listen:no-such-host.invalid:2323");
  std::string error;
  EXPECT_FALSE(OpenLinuxLink(0, error));
  EXPECT_NE(error.find("no-such-host.invalid"), std::string::npos) << error;
}

}  // namespace
}  // namespace vorn

namespace vorn {
namespace {

// A request to end the door (SIGTERM) while no caller has come stops the
// wait instead of leaving the node listening for ever.
TEST(ListenLink, TerminateRequestEndsTheWaitForACaller) {
  // Without a handler SIGTERM would kill the whole test process. The flags are reset so that an
  // earlier request can't end the wait at once.
  InstallSignalHandlers();
  ResetSignalFlags();
  std::string error;
  const int listener = ListenForCaller("127.0.0.1", 0, error);
  ASSERT_GE(listener, 0) << error;
  std::thread stopper([] {
    // The pause lets AcceptCaller reach its wait first. raise delivers the signal to this thread,
    // not to the waiting one, so the wait has to notice the request by itself.
    usleep(50 * 1000);
    raise(SIGTERM);
  });
  auto link = AcceptCaller(listener, error);
  stopper.join();
  EXPECT_FALSE(link);
  EXPECT_NE(error.find("stopped"), std::string::npos) << error;
  // Later tests in the same process must not see this request.
  ResetSignalFlags();
}

}  // namespace
}  // namespace vorn
