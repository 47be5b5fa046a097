// Preloaded into the door program by an end-to-end test (LD_PRELOAD): every
// lock the program asks for on a file (fcntl with a lock command and a lock
// to take, flock) and every port it binds is written as a line to the file
// that VORN_TEST_CALL_LOG names, before the call goes to the system as
// usual. A test then reads what a run took.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

using FcntlFn = int (*)(int, int, ...);
using FlockFn = int (*)(int, int);
using BindFn = int (*)(int, const sockaddr*, socklen_t);

char g_log[512] = {};

__attribute__((constructor)) void TakeDown() {
  const char* log = std::getenv("VORN_TEST_CALL_LOG");
  if (log != nullptr && std::strlen(log) < sizeof g_log) std::strcpy(g_log, log);
}

void Note(const char* what) {
  if (g_log[0] == '\0') return;
  const int fd = open(g_log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  (void)!write(fd, what, std::strlen(what));
  (void)!write(fd, "\n", 1);
  close(fd);
}

bool IsLockCommand(int cmd) {
  return cmd == F_SETLK || cmd == F_SETLKW || cmd == F_OFD_SETLK || cmd == F_OFD_SETLKW;
}

int Fcntl(const char* name, int fd, int cmd, va_list ap) {
  static FcntlFn real_fcntl = nullptr, real_fcntl64 = nullptr;
  FcntlFn& real = std::strcmp(name, "fcntl") == 0 ? real_fcntl : real_fcntl64;
  if (real == nullptr) real = reinterpret_cast<FcntlFn>(dlsym(RTLD_NEXT, name));
  // Every command takes one argument at most, an int or a pointer; a
  // pointer is passed on as it came.
  void* arg = va_arg(ap, void*);
  if (IsLockCommand(cmd) && arg != nullptr && static_cast<struct flock*>(arg)->l_type != F_UNLCK) {
    Note(static_cast<struct flock*>(arg)->l_type == F_WRLCK ? "lock write" : "lock read");
  }
  return real(fd, cmd, arg);
}

}  // namespace

extern "C" int fcntl(int fd, int cmd, ...) {
  va_list ap;
  va_start(ap, cmd);
  const int r = Fcntl("fcntl", fd, cmd, ap);
  va_end(ap);
  return r;
}

extern "C" int fcntl64(int fd, int cmd, ...) {
  va_list ap;
  va_start(ap, cmd);
  const int r = Fcntl("fcntl64", fd, cmd, ap);
  va_end(ap);
  return r;
}

extern "C" int flock(int fd, int operation) {
  static FlockFn real = nullptr;
  if (real == nullptr) real = reinterpret_cast<FlockFn>(dlsym(RTLD_NEXT, "flock"));
  if ((operation & LOCK_UN) == 0) Note("flock");
  return real(fd, operation);
}

extern "C" int bind(int fd, const sockaddr* address, socklen_t length) {
  static BindFn real = nullptr;
  if (real == nullptr) real = reinterpret_cast<BindFn>(dlsym(RTLD_NEXT, "bind"));
  Note("bind");
  return real(fd, address, length);
}
