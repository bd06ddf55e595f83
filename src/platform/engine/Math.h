/*
 * Small value types for vectors and colours, with the scalar and rotation helpers the scene code
 * builds on. Everything is inline and stateless, and operators return new values except for +=.
 * Transform uses the componentwise product for scale and RotateEuler for rotation.
 */
#pragma once

#include <algorithm>
#include <cmath>

namespace engine {

struct Vector2 {
  float x = 0, y = 0;
  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
  // Compares the floats exactly, without a tolerance, so values that were computed differently may
  // not match.
  constexpr bool operator==(const Vector2&) const = default;
};

struct Vector3 {
  float x = 0, y = 0, z = 0;
  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vector3 operator*(Vector3 o) const { return {x * o.x, y * o.y, z * o.z}; }
  constexpr Vector3& operator+=(Vector3 o) { x += o.x; y += o.y; z += o.z; return *this; }
  constexpr bool operator==(const Vector3&) const = default;
  static constexpr Vector3 zero() { return {0, 0, 0}; }
  static constexpr Vector3 one() { return {1, 1, 1}; }
};

inline float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The order of the arguments sets the sign: x cross y gives (0, 0, 1), y cross x gives (0, 0, -1).
inline Vector3 Cross(Vector3 a, Vector3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Length(Vector3 a) { return std::sqrt(Dot(a, a)); }
inline Vector3 Normalize(Vector3 a) {
  float l = Length(a);
  // A zero vector has no direction and comes back as zero, which avoids dividing by zero.
  return l > 0 ? a * (1.0f / l) : Vector3{};
}

// Colours are red, green, blue, alpha in 0..1.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
  constexpr bool operator==(const Color&) const = default;
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

inline constexpr float kPi = 3.14159265358979f;
inline constexpr float kDeg2Rad = kPi / 180.0f;

// Rotation as Euler angles in degrees, applied z, then x, then y (yaw last).
// Gameplay only ever turns things about one axis at a time, so this is enough.
inline Vector3 RotateEuler(Vector3 v, Vector3 eulerDeg) {
  // A z turn of 90 takes (1, 0, 0) to (0, 1, 0).
  float cz = std::cos(eulerDeg.z * kDeg2Rad), sz = std::sin(eulerDeg.z * kDeg2Rad);
  Vector3 a{v.x * cz - v.y * sz, v.x * sz + v.y * cz, v.z};
  // Works on the result of the z turn; 90 about x takes (0, 1, 0) to (0, 0, 1).
  float cx = std::cos(eulerDeg.x * kDeg2Rad), sx = std::sin(eulerDeg.x * kDeg2Rad);
  Vector3 b{a.x, a.y * cx - a.z * sx, a.y * sx + a.z * cx};
  // Yaw comes last; 90 about y takes (0, 0, 1) to (1, 0, 0).
  float cy = std::cos(eulerDeg.y * kDeg2Rad), sy = std::sin(eulerDeg.y * kDeg2Rad);
  return {b.x * cy + b.z * sy, b.y, -b.x * sy + b.z * cy};
}

// The lower bound is applied last and wins if the bounds are crossed: Clamp(5, 3, 1) gives 3.
inline float Clamp(float v, float lo, float hi) { return std::max(lo, std::min(hi, v)); }
// `t` is not clamped, so values outside 0..1 extrapolate: Lerp(0, 10, 1.5) gives 15.
inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace engine
