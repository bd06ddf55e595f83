#pragma once

#include <cstdint>

namespace engine {

// Seedable random numbers shared by the game (one stream, as gameplay expects).
class Random {
 public:
  static void InitState(uint64_t seed);
  // Uniform integer with both bounds included; max below min gives min.
  static int RangeInclusive(int min, int max);
  // Uniform float in [min, max).
  static float Range(float min, float max);
  // Uniform float in [0, 1].
  static float value();
  static uint64_t NextBits();
};

}  // namespace engine
