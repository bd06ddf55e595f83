#include "gameplay/PlaneTextScript.h"

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Tween.h"
#include "platform/render/TextMesh.h"

namespace tovo {

namespace {
constexpr float kLinger = 2.0f;
}  // namespace

PlaneTextScript* PlaneTextScript::Run(std::string_view text) {
  if (percentTxt) percentTxt->text.assign(text.data(), text.size());
  return this;
}

void PlaneTextScript::Disappear() {
  engine::Transform* t = transform();
  engine::PooledRef handle = self;
  engine::Tweens::DOScale(t, 1.0f, kLinger).OnComplete([handle]() mutable {
    if (engine::Engine::HasCurrent()) engine::Engine::Current().pool().Recycle(handle);
  });
}

void PlaneTextScript::OnDisable() {
  // Back in the pool, this copy's animations are over; none may finish on its next owner.
  if (engine::Engine::HasCurrent()) engine::Tweens::Kill(transform());
}

}  // namespace tovo
