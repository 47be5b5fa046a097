// Endings that cannot unwind to the program's entry still end the program
// through the exit procedure, with the ending's exit code.
#include <gtest/gtest.h>

#include "door/shutdown.h"
#include "platform/ending.h"
#include "platform/signals.h"
#include "support/door_test.h"

namespace vorn::test {
namespace {

// The processor's fault: the sanitizers, which would stop the program
// first, do not check it.
__attribute__((noinline, no_sanitize("address", "undefined"))) void FaultWhereNothingMayThrow() noexcept {
  volatile int* volatile nowhere = nullptr;
  *nowhere = 1;
}

void FaultingBody() { FaultWhereNothingMayThrow(); }

void HaltingBody() {
  // A halt from a place that promises not to throw.
  [&]() noexcept { Halt(7); }();
}

using TerminateDeathTest = DoorTest;

TEST_F(TerminateDeathTest, AFaultInsideANonThrowingCallEndsWithRunTimeError216) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        InstallSignalHandlers();
        RunAsProgram(&FaultingBody);
      },
      ::testing::ExitedWithCode(216), "");
}

TEST_F(TerminateDeathTest, AHaltInsideANonThrowingCallKeepsItsExitCode) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunAsProgram(&HaltingBody), ::testing::ExitedWithCode(7), "");
}

}  // namespace
}  // namespace vorn::test
