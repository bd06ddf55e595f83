/*
 * Turns raw pointer events into handler calls, one press at a time. Down looks up the targets for
 * press, release, click and drag once and stores them; Move and Up then work from those stored
 * targets wherever the pointer has gone. Reset ends a press without telling the handlers, while
 * CancelPress also sends the release and drag end they are owed. Handlers run in the middle of
 * these steps and may change the stored state, so it is checked again after some calls.
 */
#include "platform/ui/EventSystem.h"

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UIRaycaster.h"

namespace engine {

namespace {
EventSystem* g_current = nullptr;

template <typename I>
void Send(Behaviour* b, void (I::*method)(const PointerEventData&), const PointerEventData& data) {
  // Targets are stored across events, so a behaviour may have been disabled since it was found; it
  // is then skipped silently.
  if (!b || !b->isActiveAndEnabled()) return;
  if (I* handler = dynamic_cast<I*>(b)) (handler->*method)(data);
}
}  // namespace

EventSystem* EventSystem::current() { return g_current; }

// The system enabled last becomes the current one and replaces the input phase. The callback holds
// this pointer, so OnDisable has to take it out again.
void EventSystem::OnEnable() {
  g_current = this;
  Engine::Current().SetInputPhase([this] { Process(); });
}

void EventSystem::OnDisable() {
  Reset();
  // When another system has taken over since, the input phase is no longer this one's to clear.
  if (g_current != this) return;
  g_current = nullptr;
  if (Engine::HasCurrent()) Engine::Current().SetInputPhase(nullptr);
}

void EventSystem::OnDestroy() {
  if (g_current == this) g_current = nullptr;
}

void EventSystem::Process() {
  const auto& events = Engine::Current().input().current;
  for (size_t i = 0; i < events.size(); ++i) Handle(events[i]);
}

void EventSystem::Handle(const PointerEvent& e) {
  if (blockAll) {
    if (pressing_) CancelPress();
    return;
  }
  switch (e.phase) {
    case PointerPhase::Down: Down(e); break;
    case PointerPhase::Move: Move(e.position); break;
    case PointerPhase::Up: Up(e); break;
    case PointerPhase::Wheel: Wheel(e); break;
  }
}

template <typename I>
EventSystem::Target EventSystem::FindUp(const RectTransform* start) {
  for (Transform* t = start ? start->transform() : nullptr; t; t = t->parent()) {
    if (!RectTransform::OfChild(t)) break;  // the UI chain ends here
    for (auto& b : t->gameObject()->behaviours()) {
      if (b->isActiveAndEnabled() && dynamic_cast<I*>(b.get())) return {b.get(), t->gameObject()};
    }
  }
  return {};
}

template <typename I>
EventSystem::Target EventSystem::OnSameObject(const Target& t) {
  if (!t) return {};
  if (dynamic_cast<I*>(t.behaviour)) return t;
  // The behaviour found for one interface is preferred; a sibling on the same object serves only
  // when it lacks the other interface.
  for (auto& b : t.object->behaviours()) {
    if (dynamic_cast<I*>(b.get())) return {b.get(), t.object};
  }
  return {};
}

template <typename I>
EventSystem::Target EventSystem::Resolve(const RectTransform* hitElement, bool fallback) const {
  // The fallback has no chain to climb: it either implements the interface itself or the target
  // stays empty.
  if (fallback) return fallback_ && dynamic_cast<I*>(fallback_) ? Target{fallback_, fallback_->gameObject()} : Target{};
  return FindUp<I>(hitElement);
}

bool EventSystem::FallbackFor(Vector2 screenPoint, RectTransform** hit) const {
  UIRaycastResult r = UIRaycaster::Raycast(screenPoint);
  *hit = r.element;
  return !r.element && !r.blocked;
}

void EventSystem::Down(const PointerEvent& e) {
  if (pressing_) CancelPress();  // its release never came
  RectTransform* hit = nullptr;
  bool fallback = FallbackFor(e.position, &hit);
  if (!hit && !fallback) return;
  data_ = {};
  data_.position = e.position;
  data_.pressPosition = e.position;
  last_ = e.position;
  pressing_ = true;
  clickEligible_ = true;
  press_ = Resolve<IPointerDownHandler>(hit, fallback);
  up_ = Resolve<IPointerUpHandler>(hit, fallback);
  click_ = Resolve<IPointerClickHandler>(hit, fallback);
  drag_ = Resolve<IDragHandler>(hit, fallback);
  if (drag_) {
    Send(OnSameObject<IInitializePotentialDragHandler>(drag_).behaviour,
         &IInitializePotentialDragHandler::OnInitializePotentialDrag, data_);
  }
  Send(press_.behaviour, &IPointerDownHandler::OnPointerDown, data_);
}

void EventSystem::Move(Vector2 position) {
  if (!pressing_) return;
  data_.delta = position - last_;
  data_.position = position;
  last_ = position;
  if (!data_.dragging && drag_) {
    Vector2 d = position - data_.pressPosition;
    // Compares squared lengths to avoid a square root: with a threshold of 10, a move of (6, 8)
    // gives 100 >= 100 and starts the drag. OnDrag follows in the same call.
    if (d.x * d.x + d.y * d.y >= dragThreshold * dragThreshold) {
      data_.dragging = true;
      clickEligible_ = false;
      Send(OnSameObject<IBeginDragHandler>(drag_).behaviour, &IBeginDragHandler::OnBeginDrag, data_);
      // The press hands over to the drag: the element that took it lets go now.
      if (up_ && drag_ && up_.object != drag_.object) {
        Target up = up_;
        // Emptied before the call so that Up cannot send a second release. When both targets sit
        // on one object, the release waits for Up instead.
        up_ = {};
        Send(up.behaviour, &IPointerUpHandler::OnPointerUp, data_);
      }
      press_ = {};
      click_ = {};
    }
  }
  if (data_.dragging) Send(drag_.behaviour, &IDragHandler::OnDrag, data_);
}

void EventSystem::Up(const PointerEvent& e) {
  if (!pressing_) return;
  // A release at a new position counts as a move first, so a long last step becomes a drag rather
  // than a click.
  if (!(e.position == last_)) Move(e.position);
  // A handler run by that move may have ended the press, for example by disabling this system.
  if (!pressing_) return;
  data_.position = e.position;
  data_.delta = {};
  Send(up_.behaviour, &IPointerUpHandler::OnPointerUp, data_);
  if (clickEligible_ && click_) {
    RectTransform* hit = nullptr;
    bool fallback = FallbackFor(e.position, &hit);
    Target under = (hit || fallback) ? Resolve<IPointerClickHandler>(hit, fallback) : Target{};
    // Both sides are resolved handlers, not hit elements, so pressing a button's label and
    // releasing on its image still clicks.
    if (under == click_) Send(click_.behaviour, &IPointerClickHandler::OnPointerClick, data_);
  }
  if (data_.dragging) Send(OnSameObject<IEndDragHandler>(drag_).behaviour, &IEndDragHandler::OnEndDrag, data_);
  Reset();
}

void EventSystem::Wheel(const PointerEvent& e) {
  RectTransform* hit = nullptr;
  bool fallback = FallbackFor(e.position, &hit);
  if (!hit && !fallback) return;
  Target t = Resolve<IScrollHandler>(hit, fallback);
  PointerEventData w;
  w.position = e.position;
  w.scrollDelta = {0, e.wheel};
  Send(t.behaviour, &IScrollHandler::OnScroll, w);
}

void EventSystem::CancelPress() {
  data_.delta = {};
  Target up = up_, drag = drag_;
  bool wasDragging = data_.dragging;
  // Targets are copied and the state cleared before anything is sent, so handlers that call back
  // in find no press. Reset also clears the dragging flag, which is why it is restored in the
  // copy.
  Reset();
  PointerEventData last = data_;
  last.position = last_;
  last.dragging = wasDragging;
  Send(up.behaviour, &IPointerUpHandler::OnPointerUp, last);
  if (wasDragging) Send(OnSameObject<IEndDragHandler>(drag).behaviour, &IEndDragHandler::OnEndDrag, last);
}

void EventSystem::Reset() {
  pressing_ = false;
  clickEligible_ = false;
  data_.dragging = false;
  press_ = up_ = click_ = drag_ = {};
}

void EventSystem::Forget(const GameObject* object) {
  for (Target* t : {&press_, &up_, &click_, &drag_}) {
    // Only the object pointer is compared. The press itself goes on, but its later events no
    // longer reach this object.
    if (t->object == object) *t = {};
  }
}

}  // namespace engine
