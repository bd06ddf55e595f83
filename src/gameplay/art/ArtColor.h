/*
 * Colours are blended here as float channels, and alpha stays separate so a tint can keep its own
 * opacity. Scatter is the only thing with state: the same seed and the same order of draws give
 * the same picture.
 */
#pragma once

#include <cstdint>

#include "platform/engine/Math.h"

namespace tovo::art {

constexpr engine::Color Hex(uint32_t rgb, float alpha = 1.0f) {
  return {((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, alpha};
}

constexpr engine::Color Alpha(engine::Color c, float a) { return {c.r, c.g, c.b, a}; }

inline engine::Color Mix(engine::Color a, engine::Color b, float t) {
  return {engine::Lerp(a.r, b.r, t), engine::Lerp(a.g, b.g, t), engine::Lerp(a.b, b.b, t), engine::Lerp(a.a, b.a, t)};
}

// Towards white by t, keeping alpha.
inline engine::Color Lighten(engine::Color c, float t) { return Mix(c, {1, 1, 1, c.a}, t); }
inline engine::Color Darken(engine::Color c, float t) { return Mix(c, {0, 0, 0, c.a}, t); }

// A small deterministic random stream for scattering stars and orbs.
class Scatter {
 public:
  explicit Scatter(uint32_t seed) : state_(seed * 2654435761u + 1u) {}
  // Keeps the upper 24 bits, which a float holds exactly, so the result lies in [0, 1) and cannot
  // round up to 1.
  float Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<float>(state_ >> 8) / static_cast<float>(1u << 24);
  }
  float Range(float lo, float hi) { return lo + (hi - lo) * Next(); }

 private:
  uint32_t state_;
};

}  // namespace tovo::art
