/*
 * Steps a 64-bit state by a fixed amount for each number and scrambles it into the output; the
 * other draws build on Next, so the order of calls decides what each one gets.
 */
#include "SongRandom.h"

namespace songgen {

uint64_t SongRandom::Next() {
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Keeps the top 53 bits, which a double holds exactly, so the result cannot round up to 1.
double SongRandom::Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

int SongRandom::Below(int count) {
  if (count <= 0) return 0;
  return static_cast<int>(Next() % static_cast<uint64_t>(count));
}

// Uses up one number of this generator, so adding a fork shifts all later draws.
SongRandom SongRandom::Fork(uint64_t salt) {
  return SongRandom(Next() ^ (salt * 0xD1B54A32D192ED03ull));
}

}  // namespace songgen
