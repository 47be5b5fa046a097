// The line on one TCP connection accepted from a caller: telnet, or raw
// behind a gateway that speaks none.
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/link_fd.h"
#include "platform/link_open.h"
#include "platform/linux_devices.h"
#include "platform/signals.h"

namespace vorn {

int BindForCaller(const std::string& host, int port, std::string& error) {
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

}  // namespace vorn
