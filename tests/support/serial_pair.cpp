/*
 * Runs socat as a child that joins two pseudo-terminals, polls until both links exist, and ends it
 * on destruction.
 */
#include "support/serial_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace vorn::test {

SerialPair::SerialPair() : device_(dir_.File("ttyDOOR")), caller_path_(dir_.File("ttyCALLER")) {
  const std::string a = "pty,raw,echo=0,link=" + device_;
  const std::string b = "pty,raw,echo=0,wait-slave,pty-interval=0.05,link=" + caller_path_;
  socat_ = fork();
  if (socat_ == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    execlp("socat", "socat", a.c_str(), b.c_str(), static_cast<char*>(nullptr));
    // Reached only if exec fails; _exit skips the exit handlers copied from the parent.
    _exit(127);
  }
  if (socat_ < 0) return;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  struct stat st;
  // ready_ holds the last look's result: false after a time-out.
  while (!(ready_ = stat(device_.c_str(), &st) == 0 && stat(caller_path_.c_str(), &st) == 0) &&
         std::chrono::steady_clock::now() < deadline) {
    pollfd none{-1, 0, 0};
    poll(&none, 0, 10);
  }
}

SerialPair::~SerialPair() {
  // After a failed fork socat_ is -1, and kill with -1 would signal every process it may.
  if (socat_ > 0) {
    kill(socat_, SIGTERM);
    waitpid(socat_, nullptr, 0);
  }
}

}  // namespace vorn::test
