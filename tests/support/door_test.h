// The common test fixture: a program that has just loaded, on fake devices.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "app/reset.h"
#include "platform/ending.h"
#include "support/fake_platform.h"

namespace vorn::test {

class DoorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetFramework();
    fake.Install();
  }

  // Runs `body`; when it ends the program, answers that ending.
  static std::optional<DoorEnding> EndingOf(const std::function<void()>& body) {
    try {
      body();
    } catch (const DoorEnding& ending) {
      return ending;
    }
    return std::nullopt;
  }

  FakePlatform fake;
};

}  // namespace vorn::test
