#pragma once

#include "platform/engine/Behaviour.h"
#include "platform/engine/Input.h"
#include "platform/ui/PointerHandlers.h"

namespace engine {

class GameObject;
class RectTransform;

// Routes the frame's pointer events to the UI. Enabled, it is the engine's input phase;
// each event goes to the topmost element under the pointer and up its parents to the
// first behaviour with the matching handler. A press that lands on nothing on any
// canvas belongs, with its drags and release, to the fallback handler (the game's
// full-screen touch panel). Positions are canvas pixels, y down.
//
// A press becomes a drag once it moves dragThreshold pixels from where it went down and
// some handler up the chain takes drags; the element that took the press then gets its
// release at once, and no click follows. Wheel steps go to the scroll handler under the
// pointer (the wheel event's position says where the pointer is).
class EventSystem : public Behaviour {
 public:
  static EventSystem* current();

  float dragThreshold = 10;
  // Swallows every pointer event, for moments when nothing may be touched at all.
  bool blockAll = false;

  // The behaviour that takes what no canvas catches; it receives whichever of the handler
  // interfaces it implements. Clear it before destroying that behaviour.
  void SetFallbackHandler(Behaviour* handler) { fallback_ = handler; }
  Behaviour* fallbackHandler() const { return fallback_; }

  // Routes the events of this frame; the input phase calls it.
  void Process();
  void Handle(const PointerEvent& e);

  // Drops every reference to handlers on `object` (it is going inactive or away).
  void Forget(const GameObject* object);

  bool pressing() const { return pressing_; }
  bool dragging() const { return data_.dragging; }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  // A handler and the object it sits on, kept apart so a gone object is recognised
  // without touching the handler.
  struct Target {
    Behaviour* behaviour = nullptr;
    const GameObject* object = nullptr;
    explicit operator bool() const { return behaviour != nullptr; }
    bool operator==(const Target&) const = default;
  };
  template <typename I>
  static Target FindUp(const RectTransform* start);
  template <typename I>
  static Target OnSameObject(const Target& t);
  template <typename I>
  Target Resolve(const RectTransform* hitElement, bool fallback) const;
  // Whether the fallback takes this event: nothing caught it, nothing blocked it.
  bool FallbackFor(Vector2 screenPoint, RectTransform** hit) const;

  void Down(const PointerEvent& e);
  void Move(Vector2 position);
  void Up(const PointerEvent& e);
  void Wheel(const PointerEvent& e);
  void CancelPress();
  void Reset();

  Behaviour* fallback_ = nullptr;
  bool pressing_ = false;
  bool clickEligible_ = false;
  Vector2 last_{};
  PointerEventData data_;
  Target press_, up_, click_, drag_;
};

}  // namespace engine
