#pragma once

#include "platform/engine/Behaviour.h"
#include "platform/engine/Event.h"
#include "platform/engine/Math.h"
#include "platform/ui/PointerHandlers.h"

namespace engine {

class Graphic;
class RectTransform;

// A tappable element. onClick is raised when a press that went down on the button is
// released over it without turning into a drag, while the button is interactable (its
// own flag and every canvas group above it). The button catches pointer events in its
// own rectangle even without an image; a disabled button still catches them.
class Button : public Behaviour,
               public IPointerDownHandler,
               public IPointerUpHandler,
               public IPointerClickHandler,
               public IRaycastTarget {
 public:
  Event<> onClick;

  bool interactable() const { return interactable_; }
  void SetInteractable(bool v);
  // Own flag and the canvas groups above.
  bool IsInteractable() const;
  bool IsPressed() const { return pressed_; }

  // The graphic tinted by the button's state; null means the graphic on the same object.
  Graphic* targetGraphic = nullptr;
  Color normalColor = Color::White();
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  // The tint for the current state; `groupsAllow` is the canvas groups' say.
  Color CurrentTint(bool groupsAllow) const;

  RectTransform* rectTransform() const;

  void OnPointerDown(const PointerEventData& e) override;
  void OnPointerUp(const PointerEventData& e) override;
  void OnPointerClick(const PointerEventData& e) override;
  bool IsRaycastTarget() const override { return enabled(); }

 protected:
  void Awake() override;
  void OnDisable() override;

 private:
  bool interactable_ = true;
  bool pressed_ = false;
};

}  // namespace engine
