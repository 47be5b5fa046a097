// A serial line for tests: two pseudo-terminals joined by socat, one for the
// door as its serial device, the other for the modem with its caller. The
// caller's side waits for its first open (socat's wait-slave), and when the
// caller hangs up socat closes the door's side too.
#pragma once

#include <sys/types.h>

#include <string>

#include "support/temp_dir.h"

namespace vorn::test {

class SerialPair {
 public:
  // Starts socat and waits (a few seconds at most) for both terminals.
  SerialPair();
  ~SerialPair();
  SerialPair(const SerialPair&) = delete;
  SerialPair& operator=(const SerialPair&) = delete;

  // Both terminals are there.
  bool ready() const { return ready_; }
  // The door's device and the caller's end, by path.
  const std::string& device() const { return device_; }
  const std::string& caller_path() const { return caller_path_; }

 private:
  TempDir dir_;
  std::string device_, caller_path_;
  pid_t socat_ = -1;
  bool ready_ = false;
};

}  // namespace vorn::test
