// The start of a remote call that the fuzz targets play on the fake platform.
#pragma once

#include <cstdint>

#include "app/reset.h"
#include "door/startup.h"
#include "link/fossil.h"
#include "support/door_state.h"
#include "support/fake_platform.h"

namespace vorn::test {

// The framework as at program load, `fake` fresh and installed, and a caller
// on the line (not a local call) with `minutes_left` of his time.
inline void NewRemoteCall(FakePlatform& fake, std::uint16_t minutes_left) {
  ResetFramework();
  fake = FakePlatform{};
  fake.Install();
  door.local_mode = false;
  door.exitinfo.set_time_left(minutes_left);
}

// Opens the caller's line on the first port and counts the door as started.
inline void OpenCallersLine() {
  SetComPort(0);
  InitFossil();
  door.door_started = true;
}

}  // namespace vorn::test
