// What VORN_COM<n> names, and the backends that open each kind of line.
//
//   (unset)              the serial device /dev/ttyS<port>
//   /path                that serial device or terminal
//   stdio[,telnet]       standard input and output of the process
//   fd:N[,telnet]        an inherited, connected descriptor, both directions
//   fd:R:W[,telnet]      inherited descriptors, R to read and W to write (how
//                        a line on two descriptors is handed to a child)
//   listen:[HOST:]PORT   one TCP connection accepted on HOST (loopback when
//                        not named) and PORT, always telnet; HOST may be a
//                        name, an IPv4 address or an IPv6 address in [ ]
//
// Each may end in ",utf8" or ",cp437": the caller's character set, which
// then wins over VORN_CHARSET.
#pragma once

#include <memory>
#include <string>

#include "platform/caller_charset.h"
#include "platform/platform.h"

namespace vorn {

struct LinkSpec {
  enum class Kind { kDevice, kStdio, kFd, kListen };
  Kind kind = Kind::kDevice;
  std::string path;             // kDevice
  int read_fd = -1;             // kFd
  int write_fd = -1;            // kFd
  std::string host;             // kListen
  int port = 0;                 // kListen
  bool telnet = false;
  // A ",utf8" or ",cp437" suffix; kAuto when the value has none.
  CharsetSetting charset = CharsetSetting::kAuto;
};

// Parses a VORN_COM value. A malformed value is an error with a reason.
bool ParseLinkSpec(const std::string& value, LinkSpec& line_value, std::string& error);

// The line named by a parsed value. Null with a reason when it cannot be opened.
std::unique_ptr<Link> OpenLinkSpec(const LinkSpec& line_value, std::string& error);

// The variable that names the line of port `port` (0 = COM1), and what it
// names (unset: /dev/ttyS<port>); false with a reason when it is malformed.
std::string LinkVariableName(int port);
bool LinkSpecOfPort(int port, LinkSpec& line_value, std::string& error);

// A serial device or terminal: raw, 8N1, its speed kept, hang-up on close
// turned off, modem status not waited for.
std::unique_ptr<Link> OpenSerialLink(const std::string& path, std::string& error);

// Standard input and output; inherited descriptors.
std::unique_ptr<Link> OpenStdioLink(bool telnet, std::string& error);
std::unique_ptr<Link> OpenFdLink(int read_fd, int write_fd, bool telnet, std::string& error);
// What OpenFdLink tests before it takes the descriptors: open, readable and
// writable, each a socket, a pipe or a terminal, and a socket among them
// connected.
bool CheckFdLine(int read_fd, int write_fd, std::string& error);

// A listening TCP socket on host:port (port 0 = any free port), or -1 with a
// reason; and the link on the first caller it accepts (the listening socket
// is closed either way).
int ListenForCaller(const std::string& host, int port, std::string& error);
// The socket ListenForCaller listens on, bound but not yet listening; -1 with
// a reason when HOST:PORT cannot be had (a port in use).
int BindForCaller(const std::string& host, int port, std::string& error);
std::unique_ptr<Link> AcceptCaller(int listen_fd, std::string& error);
// Whether HOST:PORT could be listened on, found out without binding it (a
// look must never take the port from a door starting meanwhile): HOST names
// an address of this machine, and no socket listens on PORT there. False
// with a reason as BindForCaller gives it.
bool LookAtListenPort(const std::string& host, int port, std::string& error);

}  // namespace vorn
