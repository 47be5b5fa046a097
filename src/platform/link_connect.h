// The line on a connection the door opens itself: to a TCP port of a host
// that waits for its door to call back, or to a Unix stream socket.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace vorn {

// A connection the door opens itself: to a TCP port of the host's (each
// address HOST resolves to in turn, all within `timeout_ms`), or to a Unix
// stream socket. A request to end (SIGTERM, SIGHUP) stops the wait. Null
// with a reason when no connection is made.
constexpr int kConnectTimeoutMs = 10000;
std::unique_ptr<Link> ConnectToHost(const std::string& host, int port, bool telnet, std::string& error,
                                    int timeout_ms = kConnectTimeoutMs);
// The addresses ConnectToHost would try for HOST, as text ("::1, 127.0.0.1"),
// looked up without connecting; false with a reason when there are none.
bool LookUpHost(const std::string& host, int port, std::string& addresses, std::string& error);
std::unique_ptr<Link> ConnectToUnixSocket(const std::string& path, bool telnet, std::string& error,
                                          int timeout_ms = kConnectTimeoutMs);

}  // namespace vorn
