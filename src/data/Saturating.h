#pragma once

#include <climits>

namespace tovo {

// Coins, play counts and scores stop at the ends of int instead of wrapping round: a
// balance near the limit that earns more stays at the limit.
constexpr int SaturatingAdd(int a, int b) {
  if (b > 0 && a > INT_MAX - b) return INT_MAX;
  if (b < 0 && a < INT_MIN - b) return INT_MIN;
  return a + b;
}

// a * b for counts and prices that are never negative in play; clamps either way.
constexpr int SaturatingMul(int a, int b) {
  const long long p = static_cast<long long>(a) * static_cast<long long>(b);
  if (p > INT_MAX) return INT_MAX;
  if (p < INT_MIN) return INT_MIN;
  return static_cast<int>(p);
}

}  // namespace tovo
