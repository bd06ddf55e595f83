/*
 * Keeps the links between parents and children in step on both sides and converts points between
 * local and world space by recursing up the parents, with no cached world values.
 */
#include "platform/engine/Transform.h"

#include <algorithm>

namespace engine {

void Transform::SetParent(Transform* parent) {
  if (parent == parent_ || parent == this) return;
  if (parent_) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
}

Vector3 Transform::TransformPoint(Vector3 local) const {
  // Scale, rotate, then offset: with scale 2, yaw 90 and position (5, 0, 0), (0, 0, 1) becomes (7,
  // 0, 0).
  Vector3 p = RotateEuler(local * localScale_, localEuler_) + localPosition_;
  return parent_ ? parent_->TransformPoint(p) : p;
}

Vector3 Transform::position() const { return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_; }

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
  Vector3 p = parent_ ? parent_->InverseTransformPoint(world) : world;
  p = p - localPosition_;
  // Undo the rotation: the inverse of z, x, y order is -y, -x, -z.
  p = RotateEuler(p, {0, -localEuler_.y, 0});
  // Separate calls are needed, as a single one would still turn z first.
  p = RotateEuler(p, {-localEuler_.x, 0, 0});
  p = RotateEuler(p, {0, 0, -localEuler_.z});
  // An axis scaled to zero can't be inverted and gives 0 instead of infinity.
  auto safe = [](float v) { return v == 0 ? 0.0f : 1.0f / v; };
  return {p.x * safe(localScale_.x), p.y * safe(localScale_.y), p.z * safe(localScale_.z)};
}

void Transform::SetPosition(Vector3 world) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(world) : world;
}

Vector3 Transform::lossyScale() const {
  Vector3 s = localScale_;
  return parent_ ? s * parent_->lossyScale() : s;
}

// Rotated but not scaled, so the distance is in the parent's units.
void Transform::Translate(Vector3 localDelta) {
  localPosition_ += RotateEuler(localDelta, localEuler_);
}

}  // namespace engine
