/*
 * One shared generator feeds each of the Random functions, so every draw shifts the results of
 * those after it. Until InitState is called, the stream starts from a fixed seed and repeats from
 * run to run.
 */
#include "platform/engine/Random.h"

namespace engine {

namespace {

// xoshiro256** seeded through splitmix64: fast, and the same on every machine.
struct Generator {
  uint64_t s[4];
  explicit Generator(uint64_t seed) { Seed(seed); }
  void Seed(uint64_t seed) {
    // Spreads one seed over four different words, so the state is never all zero, from which
    // xoshiro can't leave.
    for (auto& w : s) {
      seed += 0x9E3779B97F4A7C15ull;
      uint64_t z = seed;
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
      w = z ^ (z >> 31);
    }
  }
  static uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  uint64_t Next() {
    uint64_t result = Rotl(s[1] * 5, 7) * 9;
    uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = Rotl(s[3], 45);
    return result;
  }
};

Generator& Gen() {
  static Generator g(0x70766F);
  return g;
}

}  // namespace

void Random::InitState(uint64_t seed) { Gen().Seed(seed); }

uint64_t Random::NextBits() { return Gen().Next(); }

int Random::RangeInclusive(int min, int max) {
  if (max <= min) return min;
  // Widened to 64 bits because max - min can overflow an int. For -2..3 the span is 6, and a
  // remainder of 5 gives 3.
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min) + 1;
  // Rejection keeps every value equally likely.
  uint64_t limit = UINT64_MAX - UINT64_MAX % span;
  uint64_t r;
  do {
    r = Gen().Next();
  } while (r >= limit);
  return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(r % span));
}

float Random::Range(float min, float max) {
  // Keeps the top 24 bits, which a float holds exactly, so `u` stays below 1.
  float u = static_cast<float>(Gen().Next() >> 40) / static_cast<float>(1ull << 24);
  return min + (max - min) * u;
}

float Random::value() {
  return static_cast<float>(Gen().Next() >> 40) / static_cast<float>((1ull << 24) - 1);
}

}  // namespace engine
