/*
 * Swaps a sprite by fading one layer out and the next in, with currIndex counting the swaps. Init
 * shows the first layer and hides the second; ChangeSprite then moves on by one layer each time.
 */
#include "gameplay/SpriteHelper.h"

#include "gameplay/SpriteManager.h"
#include "platform/engine/Tween.h"
#include "platform/render/SpriteRenderer.h"

namespace tovo {

engine::SpriteRenderer* SpriteHelper::CurrentLayer() const {
  if (spriteRenderers.empty()) return nullptr;
  // The index only grows with each change and is wrapped here: with two layers, index 3 gives
  // layer 1.
  return spriteRenderers[static_cast<size_t>(currIndex) % spriteRenderers.size()];
}

void SpriteHelper::Init() {
  if (spriteRenderers.empty()) return;
  if (HasKind()) {
    spriteRenderers[0]->sprite = SpriteManager::GetCurrentCatalogy().Get(static_cast<CatalogyType>(catalogyType));
  }
  engine::Tweens::Kill(spriteRenderers[0]);
  spriteRenderers[0]->color.a = 1;
  if (spriteRenderers.size() > 1) {
    engine::Tweens::Kill(spriteRenderers[1]);
    spriteRenderers[1]->color.a = 0;
  }
}

void SpriteHelper::FadeTo(engine::SpriteRenderer* r, float alpha, bool anim) {
  // An older fade on this layer must end first, or both would write its alpha.
  engine::Tweens::Kill(r);
  if (!anim) {
    r->color.a = alpha;
    return;
  }
  engine::Tweens::To([r] { return r->color.a; }, [r](float a) { r->color.a = a; }, alpha, timeToChange)
      .SetTarget(r);
}

void SpriteHelper::ChangeSprite(bool anim) {
  if (spriteRenderers.empty()) return;
  FadeTo(CurrentLayer(), 0, anim);
  ++currIndex;
  engine::SpriteRenderer* next = CurrentLayer();
  if (HasKind()) next->sprite = SpriteManager::GetCurrentCatalogy().Get(static_cast<CatalogyType>(catalogyType));
  FadeTo(next, 1, anim);
}

}  // namespace tovo
