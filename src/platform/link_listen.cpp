// The line on one TCP connection accepted from a caller.
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/link_fd.h"
#include "platform/link_open.h"

namespace vorn {

int ListenForCaller(const std::string& host, int port, std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  const std::string where = host + ":" + service;
  const int gai = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  if (gai != 0) {
    error = "cannot listen on " + where + ": " + gai_strerror(gai);
    return -1;
  }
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
    if (bind(fd, a->ai_addr, a->ai_addrlen) == 0 && listen(fd, 1) == 0) break;
    last_errno = errno;
    close(fd);
    fd = -1;
  }
  freeaddrinfo(found);
  if (fd < 0) error = "cannot listen on " + where + ": " + std::strerror(last_errno);
  return fd;
}

std::unique_ptr<Link> AcceptCaller(int listen_fd, std::string& error) {
  int fd;
  for (;;) {
    // Inheritable: a child program reaches the same caller.
    fd = accept4(listen_fd, nullptr, nullptr, 0);
    if (fd >= 0) break;
    // A caller who gave up before the accept, or a signal: wait on.
    if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO) continue;
    error = std::string("cannot accept a caller: ") + std::strerror(errno);
    close(listen_fd);
    return nullptr;
  }
  close(listen_fd);
  FdLinkSetup setup;
  setup.read_fd = setup.write_fd = fd;
  setup.telnet = true;
  setup.owns_fds = true;
  return std::make_unique<FdLink>(setup);
}

}  // namespace vorn
