// What VORN_COM<n> names, and the backends that open each kind of line.
//
//   (unset)              standard input and output when standard input is a
//                        socket, or a terminal that is not the sysop's
//                        console (LookAtStandardInput); otherwise the serial
//                        device /dev/ttyS<port>
//   /path                that serial device or terminal
//   stdio[,telnet]       standard input and output of the process
//   fd:N[,telnet]        an inherited, connected descriptor, both directions
//   fd:R:W[,telnet]      inherited descriptors, R to read and W to write (how
//                        a line on two descriptors is handed to a child)
//   listen:[HOST:]PORT[,raw]
//                        one TCP connection accepted on HOST (loopback when
//                        not named) and PORT; telnet unless ",raw" (a caller
//                        behind a gateway that speaks no telnet); HOST may be
//                        a name, an IPv4 address or an IPv6 address in [ ]
//   connect:[HOST:]PORT[,telnet]
//                        a TCP connection the door opens to HOST (loopback
//                        when not named) and PORT, HOST written as for listen:
//   unix:PATH[,telnet]   a Unix stream socket the door connects to
//
// Each may end in ",utf8" or ",cp437": the caller's character set, which
// then wins over VORN_CHARSET.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"
#include "wire/caller_charset.h"

namespace vorn {

struct LinkSpec {
  enum class Kind { kDevice, kStdio, kFd, kListen, kConnect, kUnix };
  Kind kind = Kind::kDevice;
  std::string path;             // kDevice, kUnix
  int read_fd = -1;             // kFd
  int write_fd = -1;            // kFd
  std::string host;             // kListen, kConnect
  int port = 0;                 // kListen, kConnect
  bool telnet = false;
  // A ",utf8" or ",cp437" suffix; kAuto when the value has none.
  CharsetSetting charset = CharsetSetting::kAuto;
};

// Parses a VORN_COM value. A malformed value is an error with a reason.
bool ParseLinkSpec(const std::string& value, LinkSpec& line_value, std::string& error);

// The line named by a parsed value. Null with a reason when it cannot be opened.
std::unique_ptr<Link> OpenLinkSpec(const LinkSpec& line_value, std::string& error);

// The variable that names the line of port `port` (0 = COM1), and what it
// names (unset: see LookAtStandardInput); false with a reason when it is
// malformed.
std::string LinkVariableName(int port);
bool LinkSpecOfPort(int port, LinkSpec& line_value, std::string& error);

// Standard input and output; inherited descriptors.
std::unique_ptr<Link> OpenStdioLink(bool telnet, std::string& error);
std::unique_ptr<Link> OpenFdLink(int read_fd, int write_fd, bool telnet, std::string& error);
// What OpenFdLink tests before it takes the descriptors: open, readable and
// writable, each a socket, a pipe or a terminal, and a socket among them
// connected.
bool CheckFdLine(int read_fd, int write_fd, std::string& error);

// Opens the line VORN_COM<port+1> names (see the README's table).
std::unique_ptr<Link> OpenLinuxLink(int port, std::string& error);
// The caller's character set for that line: the ",utf8" or ",cp437" suffix
// of VORN_COM<port+1>, else VORN_CHARSET (cp437, utf8, auto), else auto.
CharsetSetting LinuxCallerCharset(int port, std::string& note);

}  // namespace vorn
