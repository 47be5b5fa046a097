// Reading VORN_COM<n> and opening the line it names.
#include "platform/link_open.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/link_connect.h"
#include "platform/link_default.h"
#include "platform/link_fd.h"
#include "platform/link_listen.h"
#include "platform/link_serial.h"
#include "platform/platform.h"
#include "util/numbers.h"
#include "wire/caller_charset.h"

namespace vorn {

namespace {

// A string shorter than the prefix compares unequal, so short or empty values need no length check
// first.
bool StartsWith(const std::string& s, const char* prefix) {
  return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// HOST:PORT of listen: and connect:; a PORT alone is on loopback.
bool ParseHostPort(const std::string& rest, LinkSpec& line_value, std::string& error) {
  std::string host, port;
  if (StartsWith(rest, "[")) {
    const std::size_t close = rest.find(']');
    // The npos test has to come first, since close + 1 would wrap to 0. With "[::1]" and no port,
    // close + 1 equals the length, which compare allows: it sees an empty piece and the value is
    // refused. close == 1 is "[]", a host with nothing in it. "[::1]:2323" gives close 4, host
    // "::1" and port "2323".
    if (close == std::string::npos || close == 1 || rest.compare(close + 1, 1, ":") != 0) {
      error = "an IPv6 host is written [address]:PORT";
      return false;
    }
    host = rest.substr(1, close - 1);
    port = rest.substr(close + 2);
  } else {
    // The last colon splits host from port, so an IPv6 address without brackets still has colons
    // in its host part: "::1:23" splits into "::1" and "23" and is refused below instead of being
    // misread.
    const std::size_t colon = rest.rfind(':');
    if (colon == std::string::npos) {
      // Not named: loopback only, where the door listens or connects.
      host = "127.0.0.1";
      port = rest;
    } else {
      host = rest.substr(0, colon);
      port = rest.substr(colon + 1);
      if (host.empty()) {
        error = "the host before the port is empty (leave out HOST: for loopback)";
        return false;
      }
      if (host.find(':') != std::string::npos) {
        error = "an IPv6 host is written [address]:PORT";
        return false;
      }
    }
  }
  std::uint32_t number = 0;
  // Port 0 is refused here although BindForCaller would take it as any free port: a line that is
  // configured by hand has to name its port.
  if (!ParseDigits(port, 65535, number) || number == 0) {
    error = "the port must be a number from 1 to 65535";
    return false;
  }
  // Host and port are stored only once both have passed, so a refused value leaves these two
  // fields as they were.
  line_value.host = host;
  line_value.port = static_cast<int>(number);
  return true;
}

bool ParseFd(const std::string& rest, LinkSpec& line_value, std::string& error) {
  const std::size_t colon = rest.find(':');
  std::uint32_t r = 0, w = 0;
  // One number serves both directions: "5" sets r to 5 and the comma expression copies it to w,
  // while "3:4" reads on 3 and writes on 4. The INT_MAX limit keeps the casts to int below in
  // range.
  const bool ok = colon == std::string::npos
                      ? ParseDigits(rest, INT_MAX, r) && (w = r, true)
                      : ParseDigits(std::string_view(rest).substr(0, colon), INT_MAX, r) &&
                            ParseDigits(std::string_view(rest).substr(colon + 1), INT_MAX, w);
  if (!ok) {
    error = "fd: takes a descriptor number (fd:N, or fd:R:W to read R and write W)";
    return false;
  }
  line_value.read_fd = static_cast<int>(r);
  line_value.write_fd = static_cast<int>(w);
  return true;
}

// The access mode of an open descriptor, or -1 when it is not open.
int AccessMode(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  // The mask drops flags such as O_NONBLOCK, so callers can compare the result directly with
  // O_RDONLY, O_WRONLY and O_RDWR. O_RDONLY is 0 on Linux, which is why "not open" has to be -1.
  return flags < 0 ? -1 : (flags & O_ACCMODE);
}

// Refuses a socket that has nobody at the other end. Pipes and terminals pass, having no peer to
// ask about, and so does a descriptor that fstat fails on: callers make sure beforehand, through
// AccessMode, that it is open.
bool CheckConnected(int fd, std::string& error) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) return true;
  int listening = 0;
  socklen_t len = sizeof listening;
  if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &len) == 0 && listening) {
    error = "descriptor " + std::to_string(fd) + " is a listening socket, not a connection";
    return false;
  }
  sockaddr_storage peer;
  // getsockopt has overwritten len, so it is set again to the full size of the peer buffer.
  len = sizeof peer;
  // Only ENOTCONN proves that there is no connection; any other failure of getpeername is not held
  // against the descriptor.
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0 && errno == ENOTCONN) {
    error = "descriptor " + std::to_string(fd) + " is a socket with no connection";
    return false;
  }
  return true;
}

// A caller's line runs on a socket, a pipe or a terminal. Anything else (a
// regular file, a device that is no terminal, a directory) would take the
// door's output into it and give no caller's keys back.
bool CheckLineKind(int fd, std::string& error) {
  struct stat st;
  if (fstat(fd, &st) != 0) {
    error = "descriptor " + std::to_string(fd) + " cannot be looked at: " + std::strerror(errno);
    return false;
  }
  // A character device must also be a terminal, so /dev/null is turned away here. S_ISFIFO covers
  // named pipes as well as those made by pipe().
  if (S_ISSOCK(st.st_mode) || S_ISFIFO(st.st_mode) || (S_ISCHR(st.st_mode) && isatty(fd))) return true;
  const char* what = S_ISREG(st.st_mode)   ? "a regular file"
                     : S_ISDIR(st.st_mode) ? "a directory"
                     : S_ISCHR(st.st_mode) ? "a device that is no terminal"
                                           : "no socket, pipe or terminal";
  error = "descriptor " + std::to_string(fd) + " is " + what + ", not a socket, a pipe or a terminal";
  return false;
}

// Shared by stdio and fd:. owns_fds stays false because the descriptors came from whoever started
// the door, so the link does not close them; raw_terminal makes the link set up a terminal itself
// and restore its modes at the end.
std::unique_ptr<Link> MakeInherited(int read_fd, int write_fd, bool telnet) {
  FdLinkSetup setup;
  setup.read_fd = read_fd;
  setup.write_fd = write_fd;
  setup.telnet = telnet;
  setup.raw_terminal = true;
  return std::make_unique<FdLink>(setup);
}

// unix:PATH. The path is taken whole, commas and all, but for the options
// at its very end, each at most once, in any order.
bool ParseUnix(std::string path, LinkSpec& line_value, std::string& error) {
  // Passes repeat until one peels nothing, which is what allows any order. "/run/a,b,telnet,utf8"
  // loses ",utf8" in the first pass and ",telnet" in the second; the third finds nothing and the
  // path is "/run/a,b".
  for (bool peeled = true; peeled;) {
    peeled = false;
    for (const char* option : {"telnet", "utf8", "cp437"}) {
      const std::string suffix = std::string(",") + option;
      if (path.size() < suffix.size() || path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0) {
        continue;
      }
      CharsetSetting set;
      if (suffix == ",telnet") {
        // An option seen before stays in the path: "/run/a,telnet,telnet" means the socket
        // "/run/a,telnet". The same goes for a second character set, since the first one moved
        // charset away from kAuto.
        if (line_value.telnet) continue;
        line_value.telnet = true;
      } else if (line_value.charset == CharsetSetting::kAuto && ParseCharsetSetting(option, set)) {
        line_value.charset = set;
      } else {
        continue;
      }
      path.resize(path.size() - suffix.size());
      peeled = true;
    }
  }
  // Happens for a bare "unix:" and also when options were all there was, as in "unix:,telnet".
  if (path.empty()) {
    error = "unix: takes the path of a socket (unix:PATH)";
    return false;
  }
  line_value.kind = LinkSpec::Kind::kUnix;
  line_value.path = path;
  return true;
}

}  // namespace

// Device paths and unix: are handled before the split at the first comma, because their paths may
// hold commas themselves. On false, line_value may be partly filled in and must not be used.
bool ParseLinkSpec(const std::string& value, LinkSpec& line_value, std::string& error) {
  line_value = LinkSpec{};
  if (value.empty()) {
    error = "empty (unset it for /dev/ttyS<n>)";
    return false;
  }
  if (StartsWith(value, "/")) {
    // A path is taken whole (it may hold commas), but for the character
    // set at its very end; only the other kinds take other options.
    std::string path = value;
    for (const char* suffix : {",utf8", ",cp437"}) {
      const std::size_t len = std::strlen(suffix);
      if (path.size() > len && path.compare(path.size() - len, len, suffix) == 0) {
        ParseCharsetSetting(suffix + 1, line_value.charset);
        path.resize(path.size() - len);
        // One character set at most is taken off; in "/dev/ttyS0,cp437,utf8" the ",cp437" remains
        // part of the path.
        break;
      }
    }
    // Tested after the character set is off, so "/dev/ttyS0,telnet,utf8" gets this message too and
    // is not opened as a device of that name.
    if (path.size() > 7 && path.compare(path.size() - 7, 7, ",telnet") == 0) {
      error = "telnet is spoken on stdio, fd:N, connect:, unix: and listen:, not on a device";
      return false;
    }
    line_value.kind = LinkSpec::Kind::kDevice;
    line_value.path = path;
    return true;
  }
  if (StartsWith(value, "unix:")) return ParseUnix(value.substr(5), line_value, error);
  const std::size_t comma = value.find(',');
  const std::string head = value.substr(0, comma);
  bool raw = false;
  if (comma != std::string::npos) {
    std::string options = value.substr(comma + 1);
    // Takes one option per turn. A trailing comma leaves an empty last option, so "stdio," and
    // "stdio,utf8," are both refused.
    for (;;) {
      const std::size_t next = options.find(',');
      const std::string option = options.substr(0, next);
      CharsetSetting set;
      // The order of the branches picks the message: a repeated "telnet" falls through to the last
      // one, while "raw" after "telnet", or the reverse, gets the one about both together. "auto"
      // is turned away by name, because charset at kAuto is what marks that no character set has
      // been given yet.
      if (option == "telnet" && !line_value.telnet && !raw) {
        line_value.telnet = true;
      } else if (option == "raw" && !raw && !line_value.telnet) {
        raw = true;
      } else if (option != "auto" && ParseCharsetSetting(option, set) &&
                 line_value.charset == CharsetSetting::kAuto) {
        line_value.charset = set;
      } else if ((option == "raw" && line_value.telnet) || (option == "telnet" && raw)) {
        error = "raw and telnet together";
        return false;
      } else {
        error = option.empty() ? "an empty option"
                               : "unknown or repeated option \"" + option + "\"";
        return false;
      }
      if (next == std::string::npos) break;
      options = options.substr(next + 1);
    }
  }
  const bool listen = StartsWith(head, "listen:");
  // Checked before the kind is known, so any head other than listen: gets this message when raw is
  // given.
  if (raw && !listen) {
    error = "raw is an option of listen: alone (the other kinds speak telnet only with ,telnet)";
    return false;
  }
  if (head == "stdio") {
    line_value.kind = LinkSpec::Kind::kStdio;
    return true;
  }
  if (StartsWith(head, "fd:")) {
    line_value.kind = LinkSpec::Kind::kFd;
    return ParseFd(head.substr(3), line_value, error);
  }
  if (listen) {
    line_value.kind = LinkSpec::Kind::kListen;
    // Telnet unless the caller comes through a gateway that speaks none;
    // ",telnet" only says so again.
    line_value.telnet = !raw;
    return ParseHostPort(head.substr(7), line_value, error);
  }
  if (StartsWith(head, "connect:")) {
    line_value.kind = LinkSpec::Kind::kConnect;
    return ParseHostPort(head.substr(8), line_value, error);
  }
  error = "not a device path, stdio, fd:N, listen:HOST:PORT, connect:HOST:PORT or unix:PATH";
  return false;
}

std::unique_ptr<Link> OpenStdioLink(bool telnet, std::string& error) {
  const int in = AccessMode(0), out = AccessMode(1);
  // A closed descriptor gives -1, which matches neither mode, so it is refused with the same
  // message as one open the wrong way.
  if (in != O_RDONLY && in != O_RDWR) {
    error = "standard input is not open for reading";
    return nullptr;
  }
  if (out != O_WRONLY && out != O_RDWR) {
    error = "standard output is not open for writing";
    return nullptr;
  }
  if (!CheckConnected(0, error) || !CheckConnected(1, error)) return nullptr;
  return MakeInherited(0, 1, telnet);
}

// Only looks: it opens nothing and changes no descriptor. Openness is settled first, because the
// later checks depend on it and their messages would mislead for a closed descriptor.
bool CheckFdLine(int read_fd, int write_fd, std::string& error) {
  const int r = AccessMode(read_fd), w = write_fd == read_fd ? r : AccessMode(write_fd);
  if (r < 0 || w < 0) {
    error = "descriptor " + std::to_string(r < 0 ? read_fd : write_fd) + " is not open";
    return false;
  }
  // A single descriptor has to carry both directions. Two separate ones may each be one-way, as
  // the ends of two pipes are.
  if (read_fd == write_fd && r != O_RDWR) {
    error = "descriptor " + std::to_string(read_fd) + " is not open for reading and writing";
    return false;
  }
  if (r != O_RDONLY && r != O_RDWR) {
    error = "descriptor " + std::to_string(read_fd) + " is not open for reading";
    return false;
  }
  if (w != O_WRONLY && w != O_RDWR) {
    error = "descriptor " + std::to_string(write_fd) + " is not open for writing";
    return false;
  }
  if (!CheckLineKind(read_fd, error) || (write_fd != read_fd && !CheckLineKind(write_fd, error))) return false;
  if (!CheckConnected(read_fd, error)) return false;
  return write_fd == read_fd || CheckConnected(write_fd, error);
}

std::unique_ptr<Link> OpenFdLink(int read_fd, int write_fd, bool telnet, std::string& error) {
  if (!CheckFdLine(read_fd, write_fd, error)) return nullptr;
  return MakeInherited(read_fd, write_fd, telnet);
}

std::unique_ptr<Link> OpenLinkSpec(const LinkSpec& line_value, std::string& error) {
  switch (line_value.kind) {
    case LinkSpec::Kind::kDevice:
      return OpenSerialLink(line_value.path, error);
    case LinkSpec::Kind::kStdio:
      return OpenStdioLink(line_value.telnet, error);
    case LinkSpec::Kind::kFd:
      return OpenFdLink(line_value.read_fd, line_value.write_fd, line_value.telnet, error);
    case LinkSpec::Kind::kListen: {
      // This kind blocks until somebody connects or the door is told to stop. AcceptCaller closes
      // the listening socket whether it succeeds or fails, so it must not be closed here again.
      const int fd = ListenForCaller(line_value.host, line_value.port, error);
      if (fd < 0) return nullptr;
      return AcceptCaller(fd, error, line_value.telnet);
    }
    case LinkSpec::Kind::kConnect:
      return ConnectToHost(line_value.host, line_value.port, line_value.telnet, error);
    case LinkSpec::Kind::kUnix:
      return ConnectToUnixSocket(line_value.path, line_value.telnet, error);
  }
  // Each kind above returns, so only a value outside the enumeration gets here.
  error = "unknown kind of line";
  return nullptr;
}

// Ports count from 0 while the variable names count from 1: port 0 reads VORN_COM1 and port 254
// reads VORN_COM255.
bool LinkSpecOfPort(int port, LinkSpec& line_value, std::string& error) {
  line_value = LinkSpec{};
  if (port < 0 || port > 254) {
    error = "no such port: " + std::to_string(port);
    return false;
  }
  const std::string name = LinkVariableName(port);
  const char* value = std::getenv(name.c_str());
  // Only an unset variable leads to the defaults; one set to nothing goes to ParseLinkSpec, which
  // refuses it. A socket or terminal on standard input is taken as the line, otherwise port 0
  // means /dev/ttyS0.
  if (value == nullptr) {
    const StandardInput in = LookAtStandardInput();
    if (in == StandardInput::kSocket || in == StandardInput::kTerminal) {
      line_value.kind = LinkSpec::Kind::kStdio;
    } else {
      line_value.path = "/dev/ttyS" + std::to_string(port);
    }
  } else if (!ParseLinkSpec(value, line_value, error)) {
    // ParseLinkSpec gives only the bare reason, so the variable and its value are put in front of
    // it here.
    error = name + "=" + value + ": " + error;
    return false;
  }
  return true;
}

std::string LinkVariableName(int port) { return "VORN_COM" + std::to_string(port + 1); }

CharsetSetting LinuxCallerCharset(int port, std::string& note) {
  // The suffix on the line wins; a value that does not parse is the
  // opener's to report.
  LinkSpec line_value;
  // This text is dropped: a bad line setting only means going on to VORN_CHARSET.
  std::string error;
  if (LinkSpecOfPort(port, line_value, error) && line_value.charset != CharsetSetting::kAuto) {
    return line_value.charset;
  }
  CharsetSetting setting = CharsetSetting::kAuto;
  const char* value = std::getenv("VORN_CHARSET");
  // An empty VORN_CHARSET counts as unset and leaves no note. An unreadable one is not fatal
  // either: the note tells of it and the setting goes back to kAuto.
  if (value != nullptr && *value != '\0' && !ParseCharsetSetting(value, setting)) {
    note = std::string("VORN_CHARSET=") + value +
           " is not cp437, utf8 or auto: the caller's terminal is asked";
    setting = CharsetSetting::kAuto;
  }
  return setting;
}

std::unique_ptr<Link> OpenLinuxLink(int port, std::string& error) {
  LinkSpec line_value;
  if (!LinkSpecOfPort(port, line_value, error)) return nullptr;
  std::unique_ptr<Link> link = OpenLinkSpec(line_value, error);
  // Opening errors do not name the variable, so it is added here. Errors from LinkSpecOfPort are
  // passed on unchanged above, since a value that does not parse already carries the name.
  if (!link) error = LinkVariableName(port) + ": " + error;
  return link;
}

}  // namespace vorn
