#pragma once

#include <vector>

#include "platform/engine/Math.h"

namespace engine {

class GameObject;

// Position, rotation (Euler degrees) and scale of a scene object, relative to its
// parent. World values are worked out on request by walking up the parents.
class Transform {
 public:
  explicit Transform(GameObject* owner) : owner_(owner) {}

  GameObject* gameObject() const { return owner_; }
  Transform* parent() const { return parent_; }
  const std::vector<Transform*>& children() const { return children_; }
  int childCount() const { return static_cast<int>(children_.size()); }
  // Room for `n` children, so parenting that many later allocates nothing.
  void ReserveChildren(size_t n) { children_.reserve(n); }
  Transform* GetChild(int i) const { return children_[static_cast<size_t>(i)]; }

  // Keeps the local values; the world placement follows the new parent.
  void SetParent(Transform* parent);

  Vector3 localPosition() const { return localPosition_; }
  void SetLocalPosition(Vector3 p) { localPosition_ = p; }
  Vector3 localEulerAngles() const { return localEuler_; }
  void SetLocalEulerAngles(Vector3 e) { localEuler_ = e; }
  Vector3 localScale() const { return localScale_; }
  void SetLocalScale(Vector3 s) { localScale_ = s; }

  Vector3 position() const;
  void SetPosition(Vector3 world);
  Vector3 lossyScale() const;

  Vector3 TransformPoint(Vector3 local) const;
  Vector3 InverseTransformPoint(Vector3 world) const;
  // Moves along the object's own axes, as "forward in its own frame" does.
  void Translate(Vector3 localDelta);

 private:
  GameObject* owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vector3 localPosition_{};
  Vector3 localEuler_{};
  Vector3 localScale_{1, 1, 1};
};

}  // namespace engine
