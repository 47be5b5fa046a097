// The Linux platform's random source: the noise of two doors differs.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>

#include "platform/linux_platform.h"
#include "platform/platform.h"

namespace vorn {
namespace {

constexpr int kDraws = 16;
constexpr int kBelow = 1 << 30;

// The numbers a freshly installed platform draws, in a child of its own, so
// that this process keeps its platform.
std::array<int, kDraws> DrawsOfANewProcess() {
  std::array<int, kDraws> draws{};
  int fds[2];
  if (pipe(fds) != 0) return draws;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    InstallQuietLinuxPlatform();
    for (int& d : draws) d = Sys().random->Below(kBelow);
    const bool sent = write(fds[1], draws.data(), sizeof draws) == static_cast<ssize_t>(sizeof draws);
    _exit(sent ? 0 : 1);
  }
  close(fds[1]);
  if (read(fds[0], draws.data(), sizeof draws) != static_cast<ssize_t>(sizeof draws)) draws.fill(-1);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return draws;
}

TEST(LinuxPlatformRandom, EachProcessDrawsNumbersOfItsOwnInRange) {
  const std::array<int, kDraws> a = DrawsOfANewProcess();
  const std::array<int, kDraws> b = DrawsOfANewProcess();
  for (int d : a) {
    EXPECT_GE(d, 0);
    EXPECT_LT(d, kBelow);
  }
  EXPECT_NE(a, b) << "two processes drew the same numbers";
}

}  // namespace
}  // namespace vorn
