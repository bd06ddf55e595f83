/*
 * Evaluates a curve at t as the sum of its control points, each weighted by its Bernstein factor;
 * the factorials are kept in double because they outgrow a 32-bit int after 12!.
 */
#pragma once

#include <vector>

#include "platform/engine/Math.h"

namespace tovo {

// Points on a Bezier curve through control points (Bernstein form).
struct BezierHelper {
  static double factorial(int n) {
    double f = 1;
    for (int i = 2; i <= n; ++i) f *= i;
    return f;
  }
  static double nCi(int n, int i) { return factorial(n) / (factorial(i) * factorial(n - i)); }
  static float Move(const std::vector<float>& points, float t) {
    // An empty list makes n -1, so the loop is skipped and the result is 0; four points make n 3,
    // with binomials 1, 3, 3, 1.
    int n = static_cast<int>(points.size()) - 1;
    double v = 0;
    for (int i = 0; i <= n; ++i) {
      v += nCi(n, i) * std::pow(1 - t, n - i) * std::pow(t, i) * points[static_cast<size_t>(i)];
    }
    return static_cast<float>(v);
  }
  static engine::Vector3 Move(const std::vector<engine::Vector3>& points, float t) {
    int n = static_cast<int>(points.size()) - 1;
    engine::Vector3 v{};
    for (int i = 0; i <= n; ++i) {
      float w = static_cast<float>(nCi(n, i) * std::pow(1 - t, n - i) * std::pow(t, i));
      v += points[static_cast<size_t>(i)] * w;
    }
    return v;
  }
};

}  // namespace tovo
