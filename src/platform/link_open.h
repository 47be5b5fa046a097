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

#include "wire/caller_charset.h"
#include "platform/platform.h"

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

// What the door's standard input is, which decides the line of an unset
// VORN_COM<n>. A host that hands the door its caller on standard input and
// output gives it a socket, or a terminal (mostly a pseudo-terminal) of the
// caller's. The sysop's console is the terminal the local screen is shown
// on: the door's controlling terminal, unless VORN_CONSOLE=none says there
// is none. Standard input on that terminal is the sysop at his keyboard, not
// a caller, and the line is the serial port as it always was.
enum class StandardInput {
  kSocket,    // the caller: the line is standard input and output
  kTerminal,  // a terminal other than the sysop's console: the same
  kConsole,   // the sysop's console: the serial device
  kOther,     // a pipe, a file, /dev/null or closed: the serial device
};
StandardInput LookAtStandardInput();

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
// `telnet` false: a raw connection, every byte data both ways.
std::unique_ptr<Link> AcceptCaller(int listen_fd, std::string& error, bool telnet = true);
// Whether HOST:PORT could be listened on, found out without binding it (a
// look must never take the port from a door starting meanwhile): HOST names
// an address of this machine, and no socket listens on PORT there. False
// with a reason as BindForCaller gives it.
bool LookAtListenPort(const std::string& host, int port, std::string& error);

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
