#pragma once

#include "platform/engine/Math.h"
#include "platform/engine/Tween.h"

namespace engine {

class CanvasGroup;
class Graphic;
class RectTransform;
class UIImage;

// Tween shorthands for UI elements, next to the transform ones in Tweens. Anchored
// moves are aimed at the element's Transform, so killing the Transform's tweens
// (Tweens::Kill(rect->transform())) stops them together with its turns and scales, and
// they die with the object. Fades are aimed at the group or graphic they change.
namespace Tweens {
Tween DOAnchorPos(RectTransform* rt, Vector2 to, float duration);
Tween DOAnchorPosX(RectTransform* rt, float to, float duration);
Tween DOAnchorPosY(RectTransform* rt, float to, float duration);
Tween DOSizeDelta(RectTransform* rt, Vector2 to, float duration);
Tween DOFade(CanvasGroup* group, float to, float duration);
// Images and texts alike.
Tween DOFade(Graphic* graphic, float to, float duration);
Tween DOFillAmount(UIImage* image, float to, float duration);
// Every tween of the element: anchored moves, turns, scales.
int Kill(RectTransform* rt, bool complete = false);
}  // namespace Tweens

}  // namespace engine
