/*
 * Each position and scale helper reads the whole vector, replaces the wanted coordinates and
 * writes it back, so z is kept throughout. The names with Local work relative to the parent, the
 * other position helpers in world space. Pointers are not checked and must not be null.
 */
#pragma once

#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Transform.h"

namespace tovo {

// Shorthands that change one or two coordinates of a transform and keep the rest.
struct TransformExt {
  static void updatePosition(engine::Transform* t, float x, float y) {
    auto p = t->position();
    t->SetPosition({x, y, p.z});
  }
  static void updatePositionX(engine::Transform* t, float x) {
    auto p = t->position();
    t->SetPosition({x, p.y, p.z});
  }
  static void updatePositionY(engine::Transform* t, float y) {
    auto p = t->position();
    t->SetPosition({p.x, y, p.z});
  }
  // Moves by an offset instead of setting a place: from (1, 2) with (3, -1) it ends at (4, 1).
  static void updatePositionAdd(engine::Transform* t, float x, float y) {
    auto p = t->position();
    t->SetPosition({p.x + x, p.y + y, p.z});
  }
  static void updateLocalPosition(engine::Transform* t, float x, float y) {
    auto p = t->localPosition();
    t->SetLocalPosition({x, y, p.z});
  }
  static void updateLocalPositionX(engine::Transform* t, float x) {
    auto p = t->localPosition();
    t->SetLocalPosition({x, p.y, p.z});
  }
  static void updateLocalPositionY(engine::Transform* t, float y) {
    auto p = t->localPosition();
    t->SetLocalPosition({p.x, y, p.z});
  }
  static void updateLocalPositionAddY(engine::Transform* t, float y) {
    auto p = t->localPosition();
    t->SetLocalPosition({p.x, p.y + y, p.z});
  }
  // With a single number only the y scale changes; x stays as it was.
  static void updateScale(engine::Transform* t, float y) {
    auto s = t->localScale();
    t->SetLocalScale({s.x, y, s.z});
  }
  static void updateScale(engine::Transform* t, float x, float y) {
    auto s = t->localScale();
    t->SetLocalScale({x, y, s.z});
  }
  // Flips relative to the present sign, so a second call with the same flags undoes the first.
  static void updateScale(engine::Transform* t, bool flipX, bool flipY) {
    auto s = t->localScale();
    t->SetLocalScale({flipX ? -s.x : s.x, flipY ? -s.y : s.y, s.z});
  }
  // Destroys every child at once, last child first.
  static engine::Transform* ClearChild(engine::Transform* t) {
    // The count is read afresh on each pass, so the loop relies on DestroyImmediate detaching the
    // child before it returns.
    while (t->childCount() > 0) {
      engine::GameObject* child = t->GetChild(t->childCount() - 1)->gameObject();
      child->scene()->DestroyImmediate(child);
    }
    return t;
  }
};

}  // namespace tovo
