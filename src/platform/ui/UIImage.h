#pragma once

#include "platform/render/Renderer.h"
#include "platform/render/Sprite.h"
#include "platform/ui/Graphic.h"

namespace engine {

// A sprite (or, without one, a plain box of its colour) in the element's rectangle.
// Named apart from the in-memory picture class engine::Image.
class UIImage : public Graphic {
 public:
  enum class Type { Simple, Sliced, Filled };

  const SpritePtr& sprite() const { return sprite_; }
  void SetSprite(SpritePtr s) { sprite_ = std::move(s); }

  Type type = Type::Simple;
  // Sliced sprites keep their borders unstretched; the sprite's own border decides.
  FillMethod fillMethod = FillMethod::Radial360;
  // Only a Filled image shows part of itself: 0 nothing, 1 all of it.
  float fillAmount() const { return fillAmount_; }
  void SetFillAmount(float v) { fillAmount_ = Clamp(v, 0.0f, 1.0f); }
  // Fits the sprite inside the rectangle at its own aspect ratio, placed by the pivot.
  bool preserveAspect = false;

  void Draw(Renderer& renderer, const UIDrawArgs& args) override;

  // The part of `rect` the sprite covers when its aspect ratio is kept.
  static Rect FitAspect(const Rect& rect, Vector2 pivot, float spriteWidth, float spriteHeight);

 private:
  SpritePtr sprite_;
  float fillAmount_ = 1;
};

}  // namespace engine
