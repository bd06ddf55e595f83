#pragma once

#include "platform/engine/Math.h"

namespace engine {

// Perspective projection of the world onto the screen (the game's portrait canvas,
// pixels, x right, y DOWN, origin top-left). Position and Euler rotation (degrees)
// as for scene objects; the camera looks along its own +z, its own +y is up.
struct CameraView {
  Vector3 position{};
  Vector3 eulerAngles{};
  float fieldOfView = 60;   // vertical, degrees
  float nearClip = 0.3f, farClip = 1000;
  float screenWidth = 720, screenHeight = 1280;

  // x, y in screen pixels, z = depth along the view direction (world units).
  Vector3 WorldToScreenPoint(Vector3 world) const;
  // The world point at depth p.z in front of the camera under screen point (p.x, p.y).
  Vector3 ScreenToWorldPoint(Vector3 p) const;
  Vector3 forward() const;
  Vector3 right() const;
  Vector3 up() const;
  // Pixels per world unit at depth 1.
  float focalLength() const;
};

// A CameraView with its axes worked out once, for projecting many points a frame.
struct CameraBasis {
  CameraBasis() = default;
  explicit CameraBasis(const CameraView& view);

  // World point → camera space (x right, y up, z forward).
  Vector3 ToView(Vector3 world) const {
    Vector3 d = world - position;
    return {Dot(d, right), Dot(d, up), Dot(d, forward)};
  }
  // Camera-space point in front of the camera → screen pixels (y down).
  Vector2 Project(Vector3 view) const {
    float inv = focal / view.z;
    return {centerX + view.x * inv, centerY - view.y * inv};
  }

  Vector3 position{}, right{1, 0, 0}, up{0, 1, 0}, forward{0, 0, 1};
  float focal = 1, centerX = 0, centerY = 0, nearClip = 0.3f, farClip = 1000;
  float screenWidth = 0, screenHeight = 0;
};

}  // namespace engine
