/*
 * Each shorthand gives the tween manager a getter, a setter, an end value and a duration, then
 * tags the tween with the object it is killed by. The lambdas hold raw pointers, so the element
 * has to stay alive while its tween runs. Position and size tweens share the Transform as their
 * tag, while fades and fills use the component itself.
 */
#include "platform/ui/UITweens.h"

#include "platform/engine/Engine.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UIImage.h"

namespace engine::Tweens {

namespace {
TweenManager& M() { return Engine::Current().tweens(); }
}  // namespace

// The point travels as a Vector3 whose z is zero and is dropped again by the setter.
Tween DOAnchorPos(RectTransform* rt, Vector2 to, float duration) {
  return M()
      .To([rt] {
            Vector2 p = rt->anchoredPosition();
            return Vector3{p.x, p.y, 0};
          },
          [rt](Vector3 v) { rt->SetAnchoredPosition({v.x, v.y}); }, Vector3{to.x, to.y, 0}, duration)
      .SetTarget(rt->transform());
}

// The setter reads the current y each time it writes, so a tween of x and one of y can run on the
// same element together.
Tween DOAnchorPosX(RectTransform* rt, float to, float duration) {
  return M()
      .To([rt] { return rt->anchoredPosition().x; },
          [rt](float x) { rt->SetAnchoredPosition({x, rt->anchoredPosition().y}); }, to, duration)
      .SetTarget(rt->transform());
}

Tween DOAnchorPosY(RectTransform* rt, float to, float duration) {
  return M()
      .To([rt] { return rt->anchoredPosition().y; },
          [rt](float y) { rt->SetAnchoredPosition({rt->anchoredPosition().x, y}); }, to, duration)
      .SetTarget(rt->transform());
}

// Tagged with the Transform, so Kill on the element ends a size change along with its moves.
Tween DOSizeDelta(RectTransform* rt, Vector2 to, float duration) {
  return M()
      .To([rt] {
            Vector2 s = rt->sizeDelta();
            return Vector3{s.x, s.y, 0};
          },
          [rt](Vector3 v) { rt->SetSizeDelta({v.x, v.y}); }, Vector3{to.x, to.y, 0}, duration)
      .SetTarget(rt->transform());
}

// Tagged with the group, so Kill on the element's RectTransform does not stop this fade.
Tween DOFade(CanvasGroup* group, float to, float duration) {
  return M().To([group] { return group->alpha(); }, [group](float a) { group->SetAlpha(a); }, to, duration).SetTarget(group);
}

Tween DOFade(Graphic* graphic, float to, float duration) {
  return M()
      .To([graphic] { return graphic->alpha(); }, [graphic](float a) { graphic->SetAlpha(a); }, to, duration)
      .SetTarget(graphic);
}

// SetFillAmount clamps to 0..1, so an ease that overshoots is held at the limit.
Tween DOFillAmount(UIImage* image, float to, float duration) {
  return M()
      .To([image] { return image->fillAmount(); }, [image](float v) { image->SetFillAmount(v); }, to, duration)
      .SetTarget(image);
}

int Kill(RectTransform* rt, bool complete) { return M().Kill(rt->transform(), complete); }

}  // namespace engine::Tweens
