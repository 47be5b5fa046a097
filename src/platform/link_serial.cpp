// The line on a serial device or terminal named by its path.
#include "platform/link_serial.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/link_fd.h"

namespace vorn {

std::unique_ptr<Link> OpenSerialLink(const std::string& path, std::string& error) {
  // O_NONBLOCK: the open does not wait for carrier. No O_CLOEXEC: a child
  // program inherits the line. O_NOCTTY: the device never becomes the door's
  // controlling terminal.
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return nullptr;
  }
  termios t;
  if (!isatty(fd) || tcgetattr(fd, &t) != 0) {
    close(fd);
    error = path + ": not a serial device or terminal";
    return nullptr;
  }
  // Raw 8N1 at the speed the device has. HUPCL off: releasing the port (a
  // child taking over, the door ending) does not hang the caller up; the door
  // hangs up by lowering DTR. CLOCAL on: reads and writes never block on the
  // modem status, which the link reads itself (DCD).
  cfmakeraw(&t);
  t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | HUPCL);
  t.c_cflag |= CS8 | CREAD | CLOCAL;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &t) != 0) {
    error = path + ": cannot set line mode: " + std::strerror(errno);
    close(fd);
    return nullptr;
  }
  FdLinkSetup setup;
  setup.read_fd = setup.write_fd = fd;
  setup.owns_fds = true;
  return std::make_unique<FdLink>(setup);
}

}  // namespace vorn
