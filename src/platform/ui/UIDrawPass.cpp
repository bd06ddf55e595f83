/*
 * Walks a canvas's element tree depth first, working out each element's matrix and size from its
 * parent's and handing its graphic the finished draw arguments. What a parent passes down travels
 * in one struct taken by value, so a change made for one subtree never leaks into its siblings.
 * Nothing is kept between calls.
 */
#include "platform/ui/UIDrawPass.h"

#include "platform/engine/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UICanvas.h"

namespace engine {

namespace {

struct Inherited {
  float alpha = 1;
  bool interactable = true;
  const Graphic* tintTarget = nullptr;  // compared only, never followed
  Color tint = Color::White();
  bool clipped = false;
  Rect clip;
};

void DrawNode(Renderer& renderer, float canvasHeight, const RectTransform& rt, const Affine2D& toCanvas, Vector2 size,
              Inherited in) {
  const RectTransform::Parts& parts = rt.parts();
  if (parts.group && parts.group->enabled()) {
    in.alpha *= parts.group->alpha();
    if (!parts.group->interactable) in.interactable = false;
  }
  // Groups further down can only multiply this value, so zero stays zero and the whole subtree can
  // be dropped.
  if (in.alpha <= 0) return;
  if (parts.button && parts.button->enabled()) {
    // The target may be a descendant, so it goes down with its tint until a graphic matches it. A
    // nested enabled button replaces both for its own subtree.
    in.tintTarget = parts.button->targetGraphic ? parts.button->targetGraphic : parts.graphic;
    in.tint = parts.button->CurrentTint(in.interactable);
  }

  const Vector2 pivot = rt.pivot();
  // The pivot is the origin of element space: a 200 by 100 element with pivot (0.5, 0.5) starts at
  // (-100, -50).
  const Rect local{-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
  if (parts.graphic && parts.graphic->enabled()) {
    // Skips this graphic only. Children are still visited, since they may reach into the clip from
    // outside their parent.
    if (!in.clipped || ScreenBounds(toCanvas, local, canvasHeight).Overlaps(in.clip)) {
      UIDrawArgs args;
      args.toCanvas = toCanvas;
      args.rect = local;
      args.pivot = pivot;
      args.canvasHeight = canvasHeight;
      args.alpha = in.alpha;
      args.tint = parts.graphic == in.tintTarget ? in.tint : Color::White();
      parts.graphic->Draw(renderer, args);
    }
  }
  // Set after the element's own graphic is drawn, so its rectangle limits its children while it is
  // tested against its ancestors' clip alone.
  if (rt.clipsChildren) {
    Rect mine = ScreenBounds(toCanvas, local, canvasHeight);
    in.clip = in.clipped ? Intersect(in.clip, mine) : mine;
    in.clipped = true;
  }

  const auto& children = rt.transform()->children();
  for (size_t i = 0; i < children.size(); ++i) {
    const Transform* child = children[i];
    if (!child->gameObject()->activeSelf()) continue;
    const RectTransform* crt = RectTransform::OfChild(child);
    if (!crt) continue;
    Vector2 childSize;
    Affine2D childLocal = crt->LocalMatrix(size, pivot, &childSize);
    DrawNode(renderer, canvasHeight, *crt, toCanvas * childLocal, childSize, in);
  }
}

}  // namespace

void UIDrawPass::Draw(Renderer& renderer, const UICanvas& canvas) {
  const RectTransform* root = canvas.rectTransform();
  if (!root || !canvas.gameObject()->activeInHierarchy()) return;
  Vector2 size;
  Affine2D toCanvas = root->RootMatrix(&size);
  DrawNode(renderer, canvas.referenceHeight, *root, toCanvas, size, Inherited{});
}

}  // namespace engine
