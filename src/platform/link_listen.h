// The line on one TCP connection accepted from a caller: telnet, or raw
// behind a gateway that speaks none.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace vorn {

// A listening TCP socket on host:port (port 0 = any free port), or -1 with a
// reason; and the link on the first caller it accepts (the listening socket
// is closed either way).
int ListenForCaller(const std::string& host, int port, std::string& error);
// The socket ListenForCaller listens on, bound but not yet listening; -1 with
// a reason when HOST:PORT cannot be had (a port in use).
int BindForCaller(const std::string& host, int port, std::string& error);
// `telnet` false: a raw connection, every byte data both ways.
std::unique_ptr<Link> AcceptCaller(int listen_fd, std::string& error, bool telnet = true);
// Whether HOST:PORT could be listened on, found out without binding it (a
// look must never take the port from a door starting meanwhile): HOST names
// an address of this machine, and no socket listens on PORT there. False
// with a reason as BindForCaller gives it.
bool LookAtListenPort(const std::string& host, int port, std::string& error);

}  // namespace vorn
