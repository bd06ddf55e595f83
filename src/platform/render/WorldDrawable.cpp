/*
 * Puts a drawable into the world pass while it is enabled. Each enabling takes a new, higher
 * registration number, so an object switched off and on again draws after others of equal order
 * and depth.
 */
#include "platform/render/WorldDrawable.h"

#include "platform/engine/Transform.h"
#include "platform/render/WorldRenderer.h"

namespace engine {

namespace {
uint64_t g_nextRegistration = 1;
}  // namespace

Vector3 WorldDrawable::SortPoint() const { return transform() ? transform()->position() : Vector3{}; }

void WorldDrawable::OnEnable() {
  registration_ = g_nextRegistration++;
  WorldRenderer::Register(this);
}

void WorldDrawable::OnDisable() { WorldRenderer::Unregister(this); }

}  // namespace engine
