// The line on a connection the door opens itself: to a TCP port of a host
// that waits for its door to call back, or to a Unix stream socket.
#include "platform/link_connect.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "platform/link_fd.h"
#include "platform/signals.h"

namespace vorn {

namespace {

using SteadyClock = std::chrono::steady_clock;

// What is left until the deadline, in whole milliseconds rounded up, so
// that a wait ends at the deadline and not before it.
int MsLeft(SteadyClock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - SteadyClock::now()).count();
  return left > 0 ? static_cast<int>((left + 999) / 1000) : 0;
}

// Waits until the connection begun on `fd` is made (0) or refused (its
// errno), the deadline passes (ETIMEDOUT) or the door is asked to end
// (ECANCELED). The signal pipe wakes the wait however soon the request comes
// after the look at the flag.
int FinishConnect(int fd, SteadyClock::time_point deadline) {
  for (;;) {
    if (EndingSignalled()) return ECANCELED;
    const int left = MsLeft(deadline);
    if (left == 0) return ETIMEDOUT;
    pollfd p[2] = {{fd, POLLOUT, 0}, {SignalWakeFd(), POLLIN, 0}};
    const int ready = poll(p, SignalWakeFd() >= 0 ? 2 : 1, left);
    if (ready > 0 && (p[1].revents & POLLIN)) TakeSignalWake();
    if (ready <= 0 || (p[0].revents & (POLLOUT | POLLERR | POLLHUP)) == 0) continue;
    int err = 0;
    socklen_t len = sizeof err;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return errno;
    return err;
  }
}

// Starts a connection on a new non-blocking socket and waits for it. The
// socket is inheritable, so that a child program reaches the same caller,
// and it blocks again once connected, as an accepted caller's does. -1 with
// `err` set when no connection is made.
int ConnectSocket(int family, const sockaddr* address, socklen_t length, SteadyClock::time_point deadline,
                  int& err) {
  const int fd = socket(family, SOCK_STREAM | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    err = errno;
    return -1;
  }
  err = connect(fd, address, length) == 0 ? 0 : errno;
  if (err == EINPROGRESS) err = FinishConnect(fd, deadline);
  if (err != 0) {
    close(fd);
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

std::unique_ptr<Link> LinkOn(int fd, bool telnet) {
  FdLinkSetup setup;
  setup.read_fd = setup.write_fd = fd;
  setup.telnet = telnet;
  setup.owns_fds = true;
  return std::make_unique<FdLink>(setup);
}

std::string ConnectError(int err) {
  if (err == ECANCELED) return "stopped while connecting";
  if (err == ETIMEDOUT) return "no answer";
  return std::strerror(err);
}

std::string HostAndPort(const std::string& host, int port) {
  return (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

// The addresses of HOST:PORT for a connection, or null with a reason.
addrinfo* Resolve(const std::string& host, int port, std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const int gai = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (gai != 0) {
    error = "cannot connect to " + HostAndPort(host, port) + ": " + gai_strerror(gai);
    return nullptr;
  }
  return found;
}

}  // namespace

bool LookUpHost(const std::string& host, int port, std::string& addresses, std::string& error) {
  addrinfo* found = Resolve(host, port, error);
  if (found == nullptr) return false;
  std::vector<std::string> seen;
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    char text[NI_MAXHOST];
    if (getnameinfo(a->ai_addr, a->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0) continue;
    if (std::find(seen.begin(), seen.end(), text) == seen.end()) seen.emplace_back(text);
  }
  addresses.clear();
  for (const std::string& address : seen) addresses += (addresses.empty() ? "" : ", ") + address;
  freeaddrinfo(found);
  return true;
}

std::unique_ptr<Link> ConnectToHost(const std::string& host, int port, bool telnet, std::string& error,
                                    int timeout_ms) {
  addrinfo* found = Resolve(host, port, error);
  if (found == nullptr) return nullptr;
  // Every address the name has, in the resolver's order, within one time
  // limit: a host that waits for its door answers at once, and one that
  // does not is not waited for longer than a caller would.
  const SteadyClock::time_point deadline = SteadyClock::now() + std::chrono::milliseconds(timeout_ms);
  int fd = -1, err = ETIMEDOUT;
  for (addrinfo* a = found; a != nullptr && fd < 0 && err != ECANCELED; a = a->ai_next) {
    fd = ConnectSocket(a->ai_family, a->ai_addr, a->ai_addrlen, deadline, err);
  }
  freeaddrinfo(found);
  if (fd < 0) {
    error = "cannot connect to " + HostAndPort(host, port) + ": " + ConnectError(err);
    return nullptr;
  }
  return LinkOn(fd, telnet);
}

std::unique_ptr<Link> ConnectToUnixSocket(const std::string& path, bool telnet, std::string& error,
                                          int timeout_ms) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) {
    error = "cannot connect to " + path + ": the path is longer than a socket's " +
            std::to_string(sizeof address.sun_path - 1) + " bytes";
    return nullptr;
  }
  std::memcpy(address.sun_path, path.data(), path.size());
  const SteadyClock::time_point deadline = SteadyClock::now() + std::chrono::milliseconds(timeout_ms);
  int err = 0;
  int fd = -1;
  for (;;) {
    fd = ConnectSocket(AF_UNIX, reinterpret_cast<const sockaddr*>(&address), sizeof address, deadline, err);
    // A Unix socket whose queue of connections is full refuses at once
    // (EAGAIN) rather than waiting: try again, a little later, until the
    // time limit.
    if (fd >= 0 || err != EAGAIN) break;
    if (EndingSignalled()) {
      err = ECANCELED;
      break;
    }
    if (MsLeft(deadline) == 0) {
      err = ETIMEDOUT;
      break;
    }
    pollfd p{SignalWakeFd(), POLLIN, 0};
    if (poll(&p, SignalWakeFd() >= 0 ? 1 : 0, MsLeft(deadline) < 50 ? MsLeft(deadline) : 50) > 0) {
      TakeSignalWake();
    }
  }
  if (fd < 0) {
    error = "cannot connect to " + path + ": " + ConnectError(err);
    return nullptr;
  }
  return LinkOn(fd, telnet);
}

}  // namespace vorn
