// Preloaded into the door program by an end-to-end test (LD_PRELOAD): when
// the door opens the file that VORN_TEST_OVERFLOW_ON names, it recurses
// there until its stack is gone, as a runaway recursion inside the door
// would. Every other open goes to the system as usual.
#include <dlfcn.h>
#include <fcntl.h>
#include <strings.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

volatile int g_no_bottom = 1 << 30;

__attribute__((noinline)) int Recurse(int depth) {
  if (depth > g_no_bottom) return 0;
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  return Recurse(depth + 1) + frame[0];
}

using OpenFn = int (*)(const char*, int, ...);

// Taken once, as the library is loaded: the opens the door's fault ending
// makes come from a signal handler, where neither getenv nor dlsym may run.
char g_marked[256] = {};
OpenFn g_real_open = nullptr;
OpenFn g_real_open64 = nullptr;

__attribute__((constructor)) void TakeDown() {
  g_real_open = reinterpret_cast<OpenFn>(dlsym(RTLD_NEXT, "open"));
  g_real_open64 = reinterpret_cast<OpenFn>(dlsym(RTLD_NEXT, "open64"));
  const char* marked = std::getenv("VORN_TEST_OVERFLOW_ON");
  if (marked != nullptr && std::strlen(marked) < sizeof g_marked) std::strcpy(g_marked, marked);
}

void OverflowWhenMarked(const char* path) {
  if (path == nullptr || g_marked[0] == '\0') return;
  const char* slash = std::strrchr(path, '/');
  if (strcasecmp(slash != nullptr ? slash + 1 : path, g_marked) == 0) Recurse(0);
}

// An open made before the constructor ran (another library's start-up)
// finds the system's function itself.
int Forward(OpenFn& real, const char* name, const char* path, int flags, mode_t mode) {
  OverflowWhenMarked(path);
  if (real == nullptr) real = reinterpret_cast<OpenFn>(dlsym(RTLD_NEXT, name));
  return real(path, flags, mode);
}

mode_t ModeOf(int flags, va_list ap) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(ap, int)) : 0;
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = ModeOf(flags, ap);
  va_end(ap);
  return Forward(g_real_open, "open", path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = ModeOf(flags, ap);
  va_end(ap);
  return Forward(g_real_open64, "open64", path, flags, mode);
}
