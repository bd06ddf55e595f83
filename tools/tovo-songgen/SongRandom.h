#pragma once

#include <cstdint>

namespace songgen {

// A small seeded generator (splitmix64): the same seed gives the same song on every
// machine, whatever the standard library's distributions would do.
class SongRandom {
 public:
  explicit SongRandom(uint64_t seed) : state_(seed) {}

  uint64_t Next();
  // 0 <= x < 1.
  double Uniform();
  double Uniform(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
  // -1 <= x < 1, for noise.
  float Bipolar() { return static_cast<float>(Uniform() * 2.0 - 1.0); }
  // 0 <= n < count; 0 when count <= 0.
  int Below(int count);
  bool Chance(double p) { return Uniform() < p; }
  // A new generator whose stream does not overlap this one's, for one part of a song.
  SongRandom Fork(uint64_t salt);

 private:
  uint64_t state_;
};

}  // namespace songgen
