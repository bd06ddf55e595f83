/*
 * Draws an image element with at most one renderer call. Colour, fill and the fitted rectangle are
 * settled first in element space, then turned into a screen box. The last step picks a plain
 * rectangle or the sprite call.
 */
#include "platform/ui/UIImage.h"

namespace engine {

Rect UIImage::FitAspect(const Rect& rect, Vector2 pivot, float spriteWidth, float spriteHeight) {
  if (spriteWidth <= 0 || spriteHeight <= 0 || rect.width <= 0 || rect.height <= 0) return rect;
  float spriteRatio = spriteWidth / spriteHeight;
  float rectRatio = rect.width / rect.height;
  Rect out = rect;
  if (spriteRatio > rectRatio) {
    // A 200 by 100 sprite in a 100 by 100 rectangle has ratio 2 against 1, so the height becomes
    // 50 and, at pivot 0.5, y moves up by 25.
    out.height = rect.width / spriteRatio;
    out.y = rect.y + (rect.height - out.height) * pivot.y;
  } else {
    out.width = rect.height * spriteRatio;
    out.x = rect.x + (rect.width - out.width) * pivot.x;
  }
  return out;
}

void UIImage::Draw(Renderer& renderer, const UIDrawArgs& args) {
  Color c = Final(color(), args);
  if (c.a <= 0) return;
  const bool filled = type == Type::Filled;
  if (filled && fillAmount_ <= 0) return;

  Rect local = args.rect;
  if (preserveAspect && sprite_ && type != Type::Sliced) {
    local = FitAspect(local, args.pivot, static_cast<float>(sprite_->width), static_cast<float>(sprite_->height));
  }
  ScreenBox box = ToScreenBox(args.toCanvas, local, args.canvasHeight);
  FillMethod method = filled ? fillMethod : FillMethod::None;
  float amount = filled ? fillAmount_ : 1.0f;

  // A turned box or any other fill method takes the sprite call below, even with no sprite set.
  if (!sprite_ && box.rotation == 0 && (method == FillMethod::None || method == FillMethod::Horizontal ||
                                        method == FillMethod::Vertical)) {
    // A plain box cut by a straight fill needs no sprite: horizontal fills from the
    // left, vertical from the bottom.
    float w = method == FillMethod::Horizontal ? box.w * amount : box.w;
    float h = method == FillMethod::Vertical ? box.h * amount : box.h;
    // Screen y runs down, so a vertical fill has to start lower: a box 100 high at 0.25 is drawn
    // 25 high, 75 below its top.
    renderer.DrawScreenRect(box.x, box.y + (box.h - h), w, h, c);
    return;
  }
  renderer.DrawScreenSprite(sprite_.get(), box.x, box.y, box.w, box.h, c, box.rotation, box.pivot, method, amount);
}

}  // namespace engine
