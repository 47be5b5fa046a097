// A random source that starts from a seed: the same seed gives the same
// numbers. The Linux platform seeds it from the system's random device; a
// test seeds it with a number of its own.
#pragma once

#include <cstdint>
#include <random>

#include "platform/platform.h"

namespace vorn {

class SeededRandom : public RandomSource {
 public:
  explicit SeededRandom(std::uint32_t seed) : generator_(seed) {}
  int Below(int n) override { return std::uniform_int_distribution<int>(0, n - 1)(generator_); }
  void Seed(std::uint32_t seed) { generator_.seed(seed); }

 private:
  // A plain generator is enough for noise on a line.
  std::minstd_rand generator_;
};

}  // namespace vorn
