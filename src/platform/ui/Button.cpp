/*
 * Tracks whether the button is held and raises onClick, asking IsInteractable afresh at the press
 * and at the click, so a canvas group made non-interactable in between still stops the click.
 */
#include "platform/ui/Button.h"

#include "platform/engine/GameObject.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"

namespace engine {

void Button::SetInteractable(bool v) {
  interactable_ = v;
  if (!v) pressed_ = false;
}

// The climb starts at the button's own object, so a group beside the button counts too, and it
// ends at the first ancestor without a RectTransform.
bool Button::IsInteractable() const {
  if (!interactable_) return false;
  for (const Transform* t = transform(); t; t = t->parent()) {
    RectTransform* rt = RectTransform::OfChild(t);
    if (!rt) break;
    const CanvasGroup* g = rt->parts().group;
    if (g && g->enabled() && !g->interactable) return false;
  }
  return true;
}

Color Button::CurrentTint(bool groupsAllow) const {
  if (!interactable_ || !groupsAllow) return disabledColor;
  return pressed_ ? pressedColor : normalColor;
}

RectTransform* Button::rectTransform() const { return RectTransform::Of(gameObject()); }

void Button::Awake() { RectTransform::Of(gameObject()); }

void Button::OnDisable() { pressed_ = false; }

void Button::OnPointerDown(const PointerEventData&) { pressed_ = IsInteractable(); }

void Button::OnPointerUp(const PointerEventData&) { pressed_ = false; }

void Button::OnPointerClick(const PointerEventData&) {
  if (IsInteractable()) onClick.Raise();
}

}  // namespace engine
