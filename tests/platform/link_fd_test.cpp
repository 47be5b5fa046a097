// The descriptor link against real socket pairs, pipes and pseudo-terminals.
#include "platform/link_fd.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <termios.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "link_test_util.h"
#include "platform/link_open.h"
#include "platform/platform.h"
#include "platform/signals.h"
#include "wire/telnet.h"

namespace vorn {
namespace {

using test::Bin;
using test::ReadExactly;
using test::ReceiveText;
using test::ScopedEnv;
using test::SendText;
using test::WaitFor;
using test::WriteAll;

bool Carrier(Link& l) { return (l.Status() & kStatusCarrier) != 0; }
bool DataReady(Link& l) { return (l.Status() & kStatusDataReady) != 0; }
bool OutputEmpty(Link& l) { return (l.Status() & kStatusOutputEmpty) != 0; }

// A connected socket pair: the door's end and the caller's.
struct SocketPair {
  int door = -1, caller = -1;
  SocketPair() {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) == 0) {
      door = sv[0];
      caller = sv[1];
    }
  }
  ~SocketPair() {
    if (door >= 0) close(door);
    if (caller >= 0) close(caller);
  }
  void CloseCaller() {
    close(caller);
    caller = -1;
  }
  // Small kernel buffers, so that the link's own buffer fills quickly.
  void Shrink() {
    const int small = 4096;
    setsockopt(door, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    setsockopt(caller, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  }
};

std::unique_ptr<Link> OpenCom1(const std::string& value, std::string& error) {
  ScopedEnv env("VORN_COM1", value);
  return OpenLinuxLink(0, error);
}

TEST(FdLink, BytesBothWaysOnASocket) {
  SocketPair sp;
  std::string error;
  auto link = OpenCom1("fd:" + std::to_string(sp.door), error);
  ASSERT_TRUE(link) << error;
  EXPECT_TRUE(Carrier(*link));
  EXPECT_FALSE(DataReady(*link));

  SendText(*link, "Hello, caller");
  link->Pump();
  EXPECT_EQ(ReadExactly(sp.caller, 13), "Hello, caller");

  WriteAll(sp.caller, "key\xff\r");
  ASSERT_TRUE(WaitFor([&] { return DataReady(*link); }, link.get()));
  EXPECT_EQ(ReceiveText(*link, 5), "key\xff\r");  // no telnet: bytes as they are
  EXPECT_FALSE(DataReady(*link));
}

TEST(FdLink, StatusWritesOutWhatSendQueued) {
  SocketPair sp;
  FdLinkSetup setup;
  setup.read_fd = setup.write_fd = sp.door;
  FdLink link(setup);
  SendText(link, "short");  // below the threshold: stays queued
  EXPECT_EQ(link.queued(), 5u);
  EXPECT_EQ(link.WriteWaitFd(), sp.door);
  // The door polling the line status (as it does after every byte) is
  // enough to get the output out.
  ASSERT_TRUE(WaitFor([&] { link.Status(); return link.queued() == 0; }));
  EXPECT_EQ(ReadExactly(sp.caller, 5), "short");
  EXPECT_EQ(link.WriteWaitFd(), -1);
}

TEST(FdLink, StatusAfterPumpSeesWhatWokeTheWait) {
  SocketPair sp;
  FdLinkSetup setup;
  setup.read_fd = setup.write_fd = sp.door;
  FdLink link(setup);
  for (int i = 0; i < 1000; ++i) link.Status();  // the door busy, within one clock tick
  ASSERT_FALSE(DataReady(link));
  WriteAll(sp.caller, "k");
  pollfd p{link.WaitFd(), POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 10000), 1);  // the door's idle wait wakes
  // The idle wait pumps before it waits; the first status after it must
  // show the key, however little time has passed, and a poll is worth
  // making: the view epoch has moved.
  const std::uint64_t epoch = link.ViewEpoch();
  link.Pump();
  EXPECT_NE(link.ViewEpoch(), epoch);
  EXPECT_TRUE(DataReady(link));
  EXPECT_EQ(link.Receive(), 'k');
}

TEST(FdLink, CarrierLostWhenTheCallerCloses) {
  SocketPair sp;
  std::string error;
  auto link = OpenCom1("fd:" + std::to_string(sp.door), error);
  ASSERT_TRUE(link) << error;
  WriteAll(sp.caller, "bye");
  sp.CloseCaller();
  ASSERT_TRUE(WaitFor([&] { return !Carrier(*link); }, link.get()));
  // What came before the hang-up can still be read; then Receive answers 0.
  EXPECT_EQ(ReceiveText(*link, 3), "bye");
  EXPECT_EQ(link->Receive(), 0);
  EXPECT_EQ(link->WaitFd(), -1);
  // Output without carrier goes nowhere and does not block.
  std::string big(200000, 'x');
  SendText(*link, big);
  EXPECT_TRUE(OutputEmpty(*link));
}

// Sending asks the carrier the last look found; the look (Status) sees the
// caller gone, and from then on nothing is sent.
TEST(FdLink, CarrierSeenIsWhatTheLastLookFound) {
  SocketPair sp;
  FdLinkSetup setup;
  setup.read_fd = setup.write_fd = sp.door;
  FdLink link(setup);
  ASSERT_TRUE(Carrier(link));
  EXPECT_TRUE(link.CarrierSeen());
  sp.CloseCaller();
  EXPECT_TRUE(link.CarrierSeen()) << "no look of its own";
  ASSERT_TRUE(WaitFor([&] { return !Carrier(link); }, &link));
  EXPECT_FALSE(link.CarrierSeen());
}

TEST(FdLink, OutputEmptyOnlyWhenTheKernelQueueIsEmptyToo) {
  SocketPair sp;
  FdLinkSetup setup;
  setup.read_fd = setup.write_fd = sp.door;
  FdLink link(setup);
  EXPECT_TRUE(OutputEmpty(link));
  SendText(link, std::string(1000, 'a'));
  EXPECT_FALSE(OutputEmpty(link));
  link.Pump();
  EXPECT_EQ(link.queued(), 0u);
  // Written to the kernel but not yet read by the caller.
  int in_kernel = 0;
  ioctl(sp.door, TIOCOUTQ, &in_kernel);
  ASSERT_GT(in_kernel, 0);
  EXPECT_FALSE(OutputEmpty(link));
  EXPECT_EQ(ReadExactly(sp.caller, 1000).size(), 1000u);
  EXPECT_TRUE(WaitFor([&] { return OutputEmpty(link); }));
}

TEST(FdLink, FullBufferMakesSendWaitAndLosesNothing) {
  SocketPair sp;
  sp.Shrink();
  FdLinkSetup setup;
  setup.read_fd = setup.write_fd = sp.door;
  FdLink link(setup);

  const std::size_t total = 4 * 1024 * 1024;
  std::atomic<bool> start_reading{false};
  std::string received;
  std::thread reader([&] {
    while (!start_reading.load()) std::this_thread::yield();
    received = ReadExactly(sp.caller, total, std::chrono::seconds(60));
  });
  bool filled = false;
  for (std::size_t i = 0; i < total; ++i) {
    link.Send(static_cast<std::uint8_t>(i * 7 + i / 251));
    if (!filled && link.queued() >= FdLink::kTxCapacity - 1) {
      // The buffer is full and the caller reads nothing yet: from here on
      // Send has to wait for him.
      filled = true;
      start_reading = true;
    }
  }
  start_reading = true;
  while (link.queued() > 0) {
    link.Pump();
    pollfd p{sp.door, POLLOUT, 0};
    poll(&p, 1, 100);
  }
  reader.join();
  EXPECT_TRUE(filled);
  ASSERT_EQ(received.size(), total);
  for (std::size_t i = 0; i < total; ++i) {
    if (static_cast<std::uint8_t>(received[i]) != static_cast<std::uint8_t>(i * 7 + i / 251)) {
      FAIL() << "byte " << i << " differs";
    }
  }
}

// Fills the link's buffer while the caller reads nothing, then sends `more`
// bytes, which has to wait; `meanwhile` runs on another thread as it waits.
void SendIntoAFullLine(FdLink& link, std::size_t more, const std::function<void()>& meanwhile) {
  while (link.queued() < FdLink::kTxCapacity - 1) link.Send('x');
  std::atomic<bool> waiting{false};
  std::thread other([&] {
    while (!waiting.load()) std::this_thread::yield();
    meanwhile();
  });
  waiting = true;
  SendText(link, std::string(more, 'y'));
  other.join();
}

TEST(FdLink, SendGivesUpWaitingWhenTheCallerHangsUp) {
  SocketPair sp;
  sp.Shrink();
  FdLinkSetup setup;
  setup.read_fd = setup.write_fd = sp.door;
  FdLink link(setup);
  // The next Send waits, until the caller goes away: no deadlock.
  SendIntoAFullLine(link, 2 * FdLink::kTxCapacity, [&] { sp.CloseCaller(); });
  EXPECT_FALSE(Carrier(link));
  EXPECT_EQ(link.queued(), 0u);
}

TEST(FdLink, PurgeDiscardsWhatIsNotYetSent) {
  SocketPair sp;
  sp.Shrink();
  FdLinkSetup setup;
  setup.read_fd = setup.write_fd = sp.door;
  FdLink link(setup);
  std::string data(40000, 'd');
  SendText(link, data);
  ASSERT_GT(link.queued(), 0u);  // more than the small kernel buffers take
  link.Purge();
  EXPECT_EQ(link.queued(), 0u);
  SendText(link, "END");
  link.Pump();
  std::string got;
  ASSERT_TRUE(WaitFor(
      [&] {
        got += ReadExactly(sp.caller, 65536, std::chrono::milliseconds(20));
        link.Pump();
        return got.size() >= 3 && got.compare(got.size() - 3, 3, "END") == 0;
      }));
  EXPECT_LT(got.size(), data.size());
  EXPECT_EQ(got.find_first_not_of('d'), got.size() - 3);
}

TEST(FdLink, DtrDownShutsASocketDown) {
  SocketPair sp;
  std::string error;
  auto link = OpenCom1("fd:" + std::to_string(sp.door), error);
  ASSERT_TRUE(link) << error;
  link->SetDtr(false);
  EXPECT_FALSE(Carrier(*link));
  char c;
  EXPECT_EQ(read(sp.caller, &c, 1), 0);  // the caller sees the end of the connection
  link->SetDtr(true);                    // nothing to raise again
  EXPECT_FALSE(Carrier(*link));
}

TEST(FdLink, ChildSpecNamesAnInheritableDescriptor) {
  SocketPair sp;
  fcntl(sp.door, F_SETFD, FD_CLOEXEC);
  std::string error;
  {
    auto link = OpenCom1("fd:" + std::to_string(sp.door), error);
    ASSERT_TRUE(link) << error;
    EXPECT_EQ(link->ChildSpec(), "fd:" + std::to_string(sp.door));
    EXPECT_EQ(fcntl(sp.door, F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_EQ(link->WaitFd(), sp.door);
  }
  auto tn = OpenCom1("fd:" + std::to_string(sp.door) + ",telnet", error);
  ASSERT_TRUE(tn) << error;
  EXPECT_EQ(tn->ChildSpec(), "fd:" + std::to_string(sp.door) + ",telnet");
}

TEST(FdLink, InheritedDescriptorIsLeftOpenAndBlockingAtTheEnd) {
  SocketPair sp;
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  {
    std::string error;
    auto link = OpenCom1("fd:" + std::to_string(p[0]) + ":" + std::to_string(sp.door), error);
    ASSERT_TRUE(link) << error;
    EXPECT_NE(fcntl(p[0], F_GETFL) & O_NONBLOCK, 0);
    EXPECT_EQ(link->ChildSpec(), "fd:" + std::to_string(p[0]) + ":" + std::to_string(sp.door));
  }
  EXPECT_EQ(fcntl(p[0], F_GETFL) & O_NONBLOCK, 0);
  EXPECT_GE(fcntl(sp.door, F_GETFD), 0);
  close(p[0]);
  close(p[1]);
}

TEST(FdLink, TelnetOnAnInheritedSocket) {
  SocketPair sp;
  std::string error;
  auto link = OpenCom1("fd:" + std::to_string(sp.door) + ",telnet", error);
  ASSERT_TRUE(link) << error;
  const std::string offer = Bin("\xff\xfb\x01\xff\xfb\x03\xff\xfb\x00\xff\xfd\x00");
  EXPECT_EQ(ReadExactly(sp.caller, offer.size()), offer);

  WriteAll(sp.caller, std::string("\xff\xfd\x18" "a\xff\xff" "b\r\n", 9));
  ASSERT_TRUE(WaitFor([&] { return DataReady(*link); }, link.get()));
  EXPECT_EQ(ReceiveText(*link, 4), "a\xff" "b\r");
  link->Pump();
  EXPECT_EQ(ReadExactly(sp.caller, 3), "\xff\xfc\x18");  // WONT TERMINAL-TYPE

  SendText(*link, "\xff!");
  link->Send(0xFF);
  link->Pump();
  EXPECT_EQ(ReadExactly(sp.caller, 5), "\xff\xff!\xff\xff");
}

// A peer's view of what the door's telnet sent: the data bytes and the
// negotiation commands; false when the stream is not well formed.
bool ParseWire(const std::string& wire, std::string& data, std::string& commands) {
  for (std::size_t i = 0; i < wire.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(wire[i]);
    if (b != telnet::kIac) {
      data.push_back(wire[i]);
      continue;
    }
    if (i + 1 >= wire.size()) return false;
    const auto c = static_cast<std::uint8_t>(wire[i + 1]);
    if (c == telnet::kIac) {
      data.push_back(wire[i]);
      ++i;
    } else if (c >= telnet::kWill && c <= telnet::kDont && i + 2 < wire.size()) {
      commands += wire.substr(i, 3);
      i += 2;
    } else {
      return false;
    }
  }
  return true;
}

TEST(FdLink, TelnetPurgeKeepsTheStreamWellFormedAndKeepsAnswers) {
  SocketPair sp;
  sp.Shrink();
  FdLinkSetup setup;
  setup.read_fd = setup.write_fd = sp.door;
  setup.telnet = true;
  FdLink link(setup);
  // Every byte doubles on the wire, so the kernel's share may end between
  // the two halves of a pair.
  SendText(link, std::string(30000, '\xff'));
  ASSERT_GT(link.queued(), 0u);
  // The caller asks something while the door's output is backed up: the
  // answer queues behind the data.
  const std::size_t before = link.queued();
  WriteAll(sp.caller, "\xff\xfd\x18");
  ASSERT_TRUE(WaitFor([&] { link.Status(); return link.queued() > before; }));
  link.Purge();
  SendText(link, "END");
  std::string wire;
  ASSERT_TRUE(WaitFor([&] {
    link.Pump();
    wire += ReadExactly(sp.caller, 65536, std::chrono::milliseconds(20));
    return wire.size() >= 3 && wire.compare(wire.size() - 3, 3, "END") == 0;
  }));
  std::string data, commands;
  ASSERT_TRUE(ParseWire(wire, data, commands));
  EXPECT_EQ(commands, Bin("\xff\xfb\x01\xff\xfb\x03\xff\xfb\x00\xff\xfd\x00\xff\xfc\x18"));
  EXPECT_LT(data.size(), 30003u);
  EXPECT_EQ(data.find_first_not_of('\xff'), data.size() - 3);
}

TEST(FdLink, DescriptorsNotOpenOrOneWayAreRefused) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  std::string error;
  EXPECT_FALSE(OpenCom1("fd:" + std::to_string(p[0]), error));
  EXPECT_NE(error.find("reading and writing"), std::string::npos) << error;
  EXPECT_FALSE(OpenCom1("fd:" + std::to_string(p[1]) + ":" + std::to_string(p[1]), error));
  EXPECT_FALSE(OpenCom1("fd:" + std::to_string(p[0]) + ":" + std::to_string(p[0]), error));
  close(p[0]);
  close(p[1]);
  EXPECT_FALSE(OpenCom1("fd:" + std::to_string(p[0]), error));
  EXPECT_NE(error.find("not open"), std::string::npos) << error;
  EXPECT_EQ(error.rfind("VORN_COM1", 0), 0u) << error;

  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  const int unconnected = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;  // an abstract address
  std::string name = "vorn-link-test-" + std::to_string(getpid());
  std::memcpy(addr.sun_path + 1, name.data(), name.size());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr),
                 offsetof(sockaddr_un, sun_path) + 1 + name.size()), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  EXPECT_FALSE(OpenCom1("fd:" + std::to_string(listener), error));
  EXPECT_NE(error.find("listening"), std::string::npos) << error;
  EXPECT_FALSE(OpenCom1("fd:" + std::to_string(unconnected), error));
  EXPECT_NE(error.find("no connection"), std::string::npos) << error;
  close(listener);
  close(unconnected);
}

// An inherited line is a socket, a pipe pair or a terminal; a regular file
// or a device that is no terminal, open both ways, is refused with what it
// is, before anything is written into it.
TEST(FdLink, OnlyASocketAPipePairOrATerminalIsALine) {
  char name[] = "/tmp/vorn-not-a-line-XXXXXX";
  const int file = mkstemp(name);
  ASSERT_GE(file, 0);
  unlink(name);
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  int in[2], out[2], sp[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sp), 0);
  struct Case {
    std::string value;
    std::string error;  // empty: the line opens
  };
  const Case cases[] = {
      {"fd:" + std::to_string(file), "is a regular file, not a socket, a pipe or a terminal"},
      {"fd:" + std::to_string(null), "is a device that is no terminal"},
      {"fd:" + std::to_string(in[0]) + ":" + std::to_string(file), "is a regular file"},
      {"fd:" + std::to_string(in[0]) + ":" + std::to_string(out[1]), ""},
      {"fd:" + std::to_string(sp[0]), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    std::string error;
    auto link = OpenCom1(c.value, error);
    if (c.error.empty()) {
      EXPECT_TRUE(link) << error;
    } else {
      EXPECT_FALSE(link);
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
  struct stat st;
  ASSERT_EQ(fstat(file, &st), 0);
  EXPECT_EQ(st.st_size, 0) << "something was written into the file";
  for (int fd : {file, null, in[0], in[1], out[0], out[1], sp[0], sp[1]}) close(fd);
}

// --- pseudo-terminals ---------------------------------------------------------

struct Pty {
  int master = -1, slave = -1;
  Pty() { openpty(&master, &slave, nullptr, nullptr, nullptr); }
  ~Pty() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
  void CloseMaster() {
    close(master);
    master = -1;
  }
};

TEST(FdLink, PseudoTerminalRawBothWaysAndGivenBack) {
  Pty pty;
  ASSERT_GE(pty.master, 0);
  termios before;
  tcgetattr(pty.slave, &before);
  ASSERT_NE(before.c_lflag & ICANON, 0u);
  {
    std::string error;
    auto link = OpenCom1("fd:" + std::to_string(pty.slave), error);
    ASSERT_TRUE(link) << error;
    termios now;
    tcgetattr(pty.slave, &now);
    EXPECT_EQ(now.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_EQ(now.c_oflag & OPOST, 0u);

    SendText(*link, "line\n\xff");
    link->Pump();
    EXPECT_EQ(ReadExactly(pty.master, 6), "line\n\xff");  // no CR added, nothing changed
    WriteAll(pty.master, "\x03q\r");
    ASSERT_TRUE(WaitFor([&] { return DataReady(*link); }, link.get()));
    EXPECT_EQ(ReceiveText(*link, 3), "\x03q\r");  // Ctrl-C is a key, not a signal
    EXPECT_TRUE(WaitFor([&] { return OutputEmpty(*link); }));
  }
  termios after;
  tcgetattr(pty.slave, &after);
  EXPECT_NE(after.c_lflag & ICANON, 0u);
}

TEST(FdLink, PseudoTerminalHasNoModemLinesSoDtrDownGivesTheLineUp) {
  Pty pty;
  FdLinkSetup setup;
  setup.read_fd = setup.write_fd = pty.slave;
  FdLink link(setup);
  EXPECT_FALSE(link.has_modem_lines());
  link.SetDtr(false);
  EXPECT_FALSE(Carrier(link));
  EXPECT_EQ(link.Receive(), 0);
}

TEST(FdLink, PseudoTerminalCarrierLostWhenTheMasterCloses) {
  Pty pty;
  std::string error;
  auto link = OpenCom1("fd:" + std::to_string(pty.slave), error);
  ASSERT_TRUE(link) << error;
  EXPECT_TRUE(Carrier(*link));
  pty.CloseMaster();
  ASSERT_TRUE(WaitFor([&] { return !Carrier(*link); }, link.get()));
  EXPECT_EQ(link->Receive(), 0);
}

// --- a caller who takes nothing ------------------------------------------------

std::uint64_t g_fake_us = 0;
std::uint64_t FakeMicros() { return g_fake_us; }

// The door's end and the caller's of each kind of line, the caller reading
// nothing; kernel buffers small where they can be made so.
struct StalledLine {
  int door_read = -1, door_write = -1, caller_read = -1;
  std::vector<int> fds;
  explicit StalledLine(const std::string& kind) {
    if (kind == "socket pair") {
      int sv[2];
      if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return;
      const int small = 4096;
      setsockopt(sv[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
      setsockopt(sv[1], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
      door_read = door_write = sv[0];
      caller_read = sv[1];
      fds = {sv[0], sv[1]};
    } else if (kind == "pipe") {
      int in[2], out[2];
      if (pipe(in) != 0 || pipe(out) != 0) return;
      fcntl(out[1], F_SETPIPE_SZ, 4096);
      door_read = in[0];
      door_write = out[1];
      caller_read = out[0];
      fds = {in[0], in[1], out[0], out[1]};
    } else {
      int master = -1, slave = -1;
      if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return;
      door_read = door_write = slave;
      caller_read = master;
      fds = {master, slave};
    }
  }
  ~StalledLine() {
    for (int fd : fds) close(fd);
  }
  // The caller takes what has come, once.
  std::size_t CallerTakes() {
    pollfd p{caller_read, POLLIN, 0};
    if (poll(&p, 1, 1000) != 1) return 0;
    char buf[65536];
    const ssize_t n = read(caller_read, buf, sizeof buf);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
  }
};

// Output the caller takes no byte of for as long as a TCP connection allows
// unacknowledged data (its user time-out) makes any line count as hung up;
// every byte the caller takes starts that time afresh.
TEST(FdLink, ACallerWhoTakesNothingForTheStallLimitHasHungUp) {
  for (const std::string kind : {"socket pair", "pipe", "pseudo-terminal"}) {
    SCOPED_TRACE(kind);
    StalledLine line(kind);
    ASSERT_GE(line.door_write, 0);
    FdLinkSetup setup;
    setup.read_fd = line.door_read;
    setup.write_fd = line.door_write;
    setup.now_us = &FakeMicros;
    g_fake_us = 1000000;
    FdLink link(setup);
    // More than the kernel takes, less than the link's own buffer holds:
    // nothing waits here.
    SendText(link, std::string(40 * 1024, 'x'));
    link.Pump();
    ASSERT_TRUE(Carrier(link));
    ASSERT_FALSE(OutputEmpty(link));
    EXPECT_LE(link.NextLookInUs(), FdLink::kStallLimitUs);

    g_fake_us += FdLink::kStallLimitUs - 1;
    link.Pump();
    EXPECT_TRUE(Carrier(link)) << "not yet";
    ASSERT_GT(line.CallerTakes(), 0u);
    // The link writes more as the kernel takes it (a pseudo-terminal passes
    // bytes on a moment later): until it takes no more.
    for (int same = 0; same < 3;) {
      const std::size_t queued = link.queued();
      pollfd none{-1, 0, 0};
      poll(&none, 0, 5);
      link.Pump();
      link.Status();
      same = link.queued() == queued ? same + 1 : 0;
    }
    g_fake_us += FdLink::kStallLimitUs - 1;
    link.Pump();
    EXPECT_TRUE(Carrier(link)) << "the time starts afresh with every byte taken";
    g_fake_us += 2;
    link.Pump();
    EXPECT_FALSE(Carrier(link));
    EXPECT_EQ(link.queued(), 0u) << "what could not be sent is dropped, as on a hang-up";
    EXPECT_EQ(link.NextLookInUs(), kNoWake);
  }
}

// When the line must be looked at without a descriptor to wake the wait.
TEST(FdLink, NextLookOnlyWhileOutputIsPending) {
  SocketPair sp;
  FdLinkSetup setup;
  setup.read_fd = setup.write_fd = sp.door;
  setup.now_us = &FakeMicros;
  g_fake_us = 5000000;
  FdLink link(setup);
  EXPECT_EQ(link.NextLookInUs(), kNoWake) << "an idle line with no modem lines";
  SendText(link, "hello");
  link.Pump();  // written: the kernel holds it until the caller reads
  ASSERT_FALSE(OutputEmpty(link));
  const std::uint64_t first = link.NextLookInUs();
  EXPECT_GT(first, 0u);
  EXPECT_LE(first, 64000u) << "the kernel's queue is looked at again soon";
  // Nothing moves: the looks come less often, never beyond the limit.
  std::uint64_t last = first;
  for (int i = 0; i < 10; ++i) {
    link.Pump();
    link.Status();
    const std::uint64_t next = link.NextLookInUs();
    EXPECT_GE(next, last);
    EXPECT_LE(next, 64000u);
    last = next;
  }
  EXPECT_EQ(ReadExactly(sp.caller, 5), "hello");
  ASSERT_TRUE(WaitFor([&] { return OutputEmpty(link); }));
  EXPECT_EQ(link.NextLookInUs(), kNoWake);
}

// A send that waits for room, and a receive that waits for a byte, end when
// a signal asks the door to end or reports a hang-up; what did not fit is
// dropped, the line stays up for the call monitor to end the call.
TEST(FdLink, WaitsForTheCallerEndOnASignalledEnding) {
  InstallSignalHandlers();
  for (const int sig : {SIGTERM, SIGHUP}) {
    ResetSignalFlags();
    SocketPair sp;
    sp.Shrink();
    FdLinkSetup setup;
    setup.read_fd = setup.write_fd = sp.door;
    FdLink link(setup);
    // Returns once the signal came.
    SendIntoAFullLine(link, FdLink::kTxCapacity, [&] { kill(getpid(), sig); });
    EXPECT_TRUE(Carrier(link)) << sig;
    EXPECT_EQ(link.Receive(), 0) << "no byte is waited for after the signal";
  }
  ResetSignalFlags();
}

// --- standard input and output ------------------------------------------------

// Puts descriptors on 0 and 1 for the life of the object.
class StdioSwap {
 public:
  StdioSwap(int in, int out) {
    fflush(stdout);
    saved_in_ = dup(0);
    saved_out_ = dup(1);
    dup2(in, 0);
    dup2(out, 1);
  }
  ~StdioSwap() {
    dup2(saved_in_, 0);
    dup2(saved_out_, 1);
    close(saved_in_);
    close(saved_out_);
  }

 private:
  int saved_in_, saved_out_;
};

TEST(StdioLink, SocketInPipeOutBothWaysAndCarrier) {
  SocketPair sp;
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  std::string error, line_value, out, in;
  bool carrier_before = false, carrier_after = true, child_inherits = false;
  bool drained_before = true, drained_after = false;
  int read_fd = -1, write_fd = -1;
  {
    // No test assertions while standard output is the pipe.
    StdioSwap swap(sp.door, p[1]);
    auto link = OpenCom1("stdio", error);
    if (link) {
      line_value = link->ChildSpec();
      read_fd = link->WaitFd();
      SendText(*link, "to caller");
      write_fd = link->WriteWaitFd();
      link->Pump();
      drained_before = OutputEmpty(*link);  // still in the pipe
      out = ReadExactly(p[0], 9);
      WaitFor([&] { return OutputEmpty(*link); });
      drained_after = OutputEmpty(*link);
      WriteAll(sp.caller, "from caller");
      WaitFor([&] { return DataReady(*link); }, link.get());
      in = ReceiveText(*link, 11);
      carrier_before = Carrier(*link);
      int child_r = -1, child_w = -1;
      if (sscanf(line_value.c_str(), "fd:%d:%d", &child_r, &child_w) == 2) {
        child_inherits = child_r > 2 && child_w > 2 &&
                         (fcntl(child_r, F_GETFD) & FD_CLOEXEC) == 0 &&
                         (fcntl(child_w, F_GETFD) & FD_CLOEXEC) == 0;
      }
      sp.CloseCaller();
      WaitFor([&] { return !Carrier(*link); }, link.get());
      carrier_after = Carrier(*link);
    }
  }
  ASSERT_TRUE(error.empty()) << error;
  EXPECT_EQ(read_fd, 0);
  EXPECT_EQ(write_fd, 1);
  EXPECT_EQ(out, "to caller");
  EXPECT_FALSE(drained_before);
  EXPECT_TRUE(drained_after);
  EXPECT_EQ(in, "from caller");
  EXPECT_TRUE(carrier_before);
  EXPECT_FALSE(carrier_after);
  // The child's standard streams are the console's: it reaches the line
  // through duplicates above them, one to read and one to write.
  EXPECT_TRUE(child_inherits) << line_value;
  close(p[0]);
  close(p[1]);
}

TEST(StdioLink, TerminalOnBothStreamsIsOneDescriptorForAChild) {
  Pty pty;
  std::string error, line_value, in;
  {
    StdioSwap swap(pty.slave, pty.slave);
    auto link = OpenCom1("stdio,telnet", error);
    if (link) {
      line_value = link->ChildSpec();
      ReadExactly(pty.master, 12);  // the telnet offer
      WriteAll(pty.master, Bin("x\r\0"));
      WaitFor([&] { return DataReady(*link); }, link.get());
      in = ReceiveText(*link, 2);
    }
  }
  ASSERT_TRUE(error.empty()) << error;
  int child = -1;
  char rest[16] = {};
  ASSERT_EQ(sscanf(line_value.c_str(), "fd:%d%15s", &child, rest), 2) << line_value;
  EXPECT_GT(child, 2);
  EXPECT_STREQ(rest, ",telnet");
  EXPECT_EQ(in, "x\r");
}

TEST(StdioLink, EndOfFileOnStandardInputIsNoCarrier) {
  int p[2], q[2];
  ASSERT_EQ(pipe(p), 0);
  ASSERT_EQ(pipe(q), 0);
  close(p[1]);  // nothing will ever come
  std::string error;
  bool carrier = true;
  {
    StdioSwap swap(p[0], q[1]);
    auto link = OpenCom1("stdio", error);
    if (link) {
      WaitFor([&] { return !Carrier(*link); }, link.get());
      carrier = Carrier(*link);
    }
  }
  ASSERT_TRUE(error.empty()) << error;
  EXPECT_FALSE(carrier);
  close(p[0]);
  close(q[0]);
  close(q[1]);
}

TEST(StdioLink, ReaderOfStandardOutputGoneIsNoCarrierAndNoSignal) {
  int p[2], q[2];
  ASSERT_EQ(pipe(p), 0);
  ASSERT_EQ(pipe(q), 0);
  close(q[0]);  // nobody reads what the door sends
  std::string error;
  bool carrier = true;
  {
    StdioSwap swap(p[0], q[1]);
    auto link = OpenCom1("stdio", error);
    if (link) {
      SendText(*link, "anyone?");
      link->Pump();  // EPIPE, and the process is still here
      carrier = Carrier(*link);
    }
  }
  ASSERT_TRUE(error.empty()) << error;
  EXPECT_FALSE(carrier);
  close(p[0]);
  close(p[1]);
  close(q[1]);
}

}  // namespace
}  // namespace vorn
