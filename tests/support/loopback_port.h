// TCP ports on loopback for tests: one nobody listens on, and one the test
// listens on itself.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace vorn::test {

// A socket bound to a loopback port the system picks, which goes to
// `port`; -1 when none could be bound.
inline int BoundLoopbackSocket(int& port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    close(fd);
    return -1;
  }
  port = ntohs(a.sin_port);
  return fd;
}

// A free loopback port: bound, looked at, and let go; -1 when no port could
// be bound.
inline int FreeLoopbackPort() {
  int port = -1;
  const int fd = BoundLoopbackSocket(port);
  if (fd < 0) return -1;
  close(fd);
  return port;
}

// A socket listening on a loopback port the system picks, which goes to
// `port`; -1 when none could be opened.
inline int ListenOnLoopback(int& port) {
  const int fd = BoundLoopbackSocket(port);
  if (fd >= 0 && listen(fd, 1) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A connection to a loopback port, as a caller makes it; -1 when nobody
// listens there.
inline int ConnectToLoopback(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace vorn::test
