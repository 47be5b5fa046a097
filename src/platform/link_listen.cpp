// The line on one TCP connection accepted from a caller: telnet, or raw
// behind a gateway that speaks none.
#include "platform/link_listen.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/files.h"
#include "platform/link_fd.h"
#include "platform/platform.h"
#include "platform/signals.h"

namespace vorn {

namespace {

// The addresses HOST:PORT names for a listening socket, or null with a
// reason.
addrinfo* ListenAddresses(const std::string& host, int port, std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  const int gai = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  if (gai == 0) return found;
  error = "cannot listen on " + host + ":" + service + ": " + gai_strerror(gai);
  return nullptr;
}

}  // namespace

int BindForCaller(const std::string& host, int port, std::string& error) {
  addrinfo* found = ListenAddresses(host, port, error);
  if (found == nullptr) return -1;
  const std::string where = host + ":" + std::to_string(port);
  int fd = -1;
  int last_errno = 0;
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    // The listening socket is the door's alone: never inherited.
    fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      last_errno = errno;
      continue;
    }
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(fd, a->ai_addr, a->ai_addrlen) == 0) break;
    last_errno = errno;
    close(fd);
    fd = -1;
  }
  freeaddrinfo(found);
  if (fd < 0) error = "cannot listen on " + where + ": " + std::strerror(last_errno);
  return fd;
}

int ListenForCaller(const std::string& host, int port, std::string& error) {
  const int fd = BindForCaller(host, port, error);
  if (fd < 0) return -1;
  if (listen(fd, 1) != 0) {
    error = "cannot listen on " + host + ":" + std::to_string(port) + ": " + std::strerror(errno);
    close(fd);
    return -1;
  }
  return fd;
}

namespace {

// A port scanner or a health check connects and goes again without a word;
// taken for the caller, it would end the call at once ("Carrier lost.")
// and leave the caller who comes next nobody listening. A connection that
// ends within this long without sending anything is dropped and the door
// waits on. A caller's client that says nothing at first (most wait for the
// door's telnet offer) costs this once.
constexpr int kProbeWaitMs = 300;

bool EndsWithoutAWord(int fd) {
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long waited = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
    // Silent all the while: a caller waiting for the door. A request to end
    // lets the door go on to its end with whoever this is.
    if (waited >= kProbeWaitMs || EndingSignalled()) return false;
    pollfd p[2] = {{fd, POLLIN | POLLRDHUP, 0}, {SignalWakeFd(), POLLIN, 0}};
    if (poll(p, SignalWakeFd() >= 0 ? 2 : 1, static_cast<int>(kProbeWaitMs - waited)) <= 0) continue;
    // Any other signal (a window resized) only woke the wait.
    if (p[1].revents & POLLIN) TakeSignalWake();
    if (p[0].revents == 0) continue;
    char byte;
    const ssize_t n = recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
  }
}

}  // namespace

std::unique_ptr<Link> AcceptCaller(int listen_fd, std::string& error, bool telnet) {
  int fd;
  const int listen_flags = fcntl(listen_fd, F_GETFL);
  if (listen_flags >= 0) fcntl(listen_fd, F_SETFL, listen_flags | O_NONBLOCK);
  for (;;) {
    // Waits for a caller, or for a request to end (SIGTERM), which the
    // signal pipe reports however soon it comes after the look at the flag.
    pollfd p[2] = {{listen_fd, POLLIN, 0}, {SignalWakeFd(), POLLIN, 0}};
    const int ready = TerminateSignalled() ? 0 : poll(p, SignalWakeFd() >= 0 ? 2 : 1, -1);
    if (ready > 0 && (p[1].revents & POLLIN)) TakeSignalWake();
    if (TerminateSignalled()) {
      error = "stopped while waiting for a caller";
      close(listen_fd);
      return nullptr;
    }
    if (ready <= 0 || (p[0].revents & POLLIN) == 0) continue;
    // Inheritable: a child program reaches the same caller.
    // The listening socket does not block, so a caller who gave up between
    // the poll and the accept sends us back to waiting; the accepted socket
    // does not inherit that mode.
    fd = accept4(listen_fd, nullptr, nullptr, 0);
    if (fd >= 0 && EndsWithoutAWord(fd)) {
      close(fd);
      continue;
    }
    if (fd >= 0) break;
    // A caller who gave up before the accept, or a signal: wait on.
    if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO || errno == EAGAIN ||
        errno == EWOULDBLOCK) {
      continue;
    }
    error = std::string("cannot accept a caller: ") + std::strerror(errno);
    close(listen_fd);
    return nullptr;
  }
  close(listen_fd);
  FdLinkSetup setup;
  setup.read_fd = setup.write_fd = fd;
  setup.telnet = telnet;
  setup.owns_fds = true;
  return std::make_unique<FdLink>(setup);
}

namespace {

// An IPv4 or IPv6 address as 16 bytes (IPv4 as ::ffff:a.b.c.d), and whether
// it is the address of every interface.
struct Address {
  std::uint8_t bytes[16] = {};
  bool any = false;
};

Address FromSockaddr(const sockaddr* sa) {
  Address a;
  if (sa->sa_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(sa);
    a.bytes[10] = a.bytes[11] = 0xFF;
    std::memcpy(a.bytes + 12, &in->sin_addr, 4);
    a.any = in->sin_addr.s_addr == htonl(INADDR_ANY);
  } else if (sa->sa_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(sa);
    std::memcpy(a.bytes, &in6->sin6_addr, 16);
    a.any = IN6_IS_ADDR_UNSPECIFIED(&in6->sin6_addr);
  }
  return a;
}

bool SameAddress(const Address& a, const Address& b) { return std::memcmp(a.bytes, b.bytes, 16) == 0; }

// Loopback (127/8, ::1) and every address an interface of this machine has.
bool IsLocal(const Address& a) {
  static const std::uint8_t kLoop6[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  const bool mapped = a.bytes[10] == 0xFF && a.bytes[11] == 0xFF;
  if (a.any || (mapped && a.bytes[12] == 127) || std::memcmp(a.bytes, kLoop6, 16) == 0) return true;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return true;  // not known: no reason to refuse it
  bool found = false;
  for (ifaddrs* i = list; i != nullptr && !found; i = i->ifa_next) {
    if (i->ifa_addr != nullptr && (i->ifa_addr->sa_family == AF_INET || i->ifa_addr->sa_family == AF_INET6)) {
      found = SameAddress(FromSockaddr(i->ifa_addr), a);
    }
  }
  freeifaddrs(list);
  return found;
}

// The sockets that listen on TCP port `port`, from the kernel's tables: a
// line there reads "sl local_address rem_address st ...", the address as
// the hexadecimal 32-bit words of its bytes and the port after a colon,
// state 0A for a socket that listens.
std::vector<Address> Listeners(int port) {
  std::vector<Address> out;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    TextFile f;
    if (f.OpenRead(table) != 0) continue;
    std::string line;
    while (f.ReadLine(line)) {
      char local[64] = {}, state[8] = {};
      if (std::sscanf(line.c_str(), " %*[0-9]: %63[0-9A-Fa-f:] %*s %7s", local, state) != 2) continue;
      if (std::strcmp(state, "0A") != 0) continue;
      const char* colon = std::strrchr(local, ':');
      if (colon == nullptr || std::strtol(colon + 1, nullptr, 16) != port) continue;
      const std::size_t digits = static_cast<std::size_t>(colon - local);
      Address a;
      const std::size_t words = digits / 8;
      if (words != 1 && words != 4) continue;
      for (std::size_t w = 0; w < words; ++w) {
        const std::string hex(local + w * 8, 8);
        const auto word = static_cast<std::uint32_t>(std::strtoul(hex.c_str(), nullptr, 16));
        // The words are printed as the machine holds them.
        std::memcpy(a.bytes + (words == 1 ? 12 : w * 4), &word, 4);
      }
      if (words == 1) a.bytes[10] = a.bytes[11] = 0xFF;
      static const std::uint8_t kZero[16] = {};
      const bool mapped = words == 1;
      a.any = mapped ? std::memcmp(a.bytes + 12, kZero, 4) == 0 : std::memcmp(a.bytes, kZero, 16) == 0;
      out.push_back(a);
    }
    (void)f.Close();
  }
  return out;
}

}  // namespace

bool LookAtListenPort(const std::string& host, int port, std::string& error) {
  addrinfo* found = ListenAddresses(host, port, error);
  if (found == nullptr) return false;
  const std::string where = host + ":" + std::to_string(port);
  // As the door binds: the first address of the name that works.
  const std::vector<Address> listening = Listeners(port);
  int last_errno = EADDRNOTAVAIL;
  bool usable = false;
  for (addrinfo* a = found; a != nullptr && !usable; a = a->ai_next) {
    const Address wanted = FromSockaddr(a->ai_addr);
    if (!IsLocal(wanted)) {
      last_errno = EADDRNOTAVAIL;
      continue;
    }
    // A socket on every address takes the port from all of them, and one
    // on any address takes it from a door that wants every address.
    bool taken = false;
    for (const Address& l : listening) taken = taken || l.any || wanted.any || SameAddress(l, wanted);
    if (taken) {
      last_errno = EADDRINUSE;
      continue;
    }
    usable = true;
  }
  freeaddrinfo(found);
  if (!usable) error = "cannot listen on " + where + ": " + std::strerror(last_errno);
  return usable;
}

}  // namespace vorn
