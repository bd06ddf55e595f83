#pragma once

#include "platform/engine/Math.h"

namespace engine {

// One pointer event as a UI handler sees it. Positions and deltas are canvas pixels,
// y down (a finger moving up the screen has a negative delta.y).
struct PointerEventData {
  Vector2 position{};
  Vector2 delta{};          // since the previous event of this press
  Vector2 pressPosition{};  // where the press went down
  Vector2 scrollDelta{};    // wheel steps; y > 0 turns the wheel away from the player
  bool dragging = false;
};

// Pointer routing sends each event to the topmost element under the pointer and walks up
// its parents to the first behaviour that implements the matching interface, so a drag
// that starts on a button inside a list reaches the list.
class IPointerDownHandler {
 public:
  virtual void OnPointerDown(const PointerEventData& e) = 0;
 protected:
  ~IPointerDownHandler() = default;
};

// Sent to the handler found at the press, on release or when the press turns into a drag.
class IPointerUpHandler {
 public:
  virtual void OnPointerUp(const PointerEventData& e) = 0;
 protected:
  ~IPointerUpHandler() = default;
};

// A release over the handler that took the press, when no drag began in between.
class IPointerClickHandler {
 public:
  virtual void OnPointerClick(const PointerEventData& e) = 0;
 protected:
  ~IPointerClickHandler() = default;
};

// Sent at the press to the drag handler that would take a drag (a list stops coasting).
class IInitializePotentialDragHandler {
 public:
  virtual void OnInitializePotentialDrag(const PointerEventData& e) = 0;
 protected:
  ~IInitializePotentialDragHandler() = default;
};

class IBeginDragHandler {
 public:
  virtual void OnBeginDrag(const PointerEventData& e) = 0;
 protected:
  ~IBeginDragHandler() = default;
};

class IDragHandler {
 public:
  virtual void OnDrag(const PointerEventData& e) = 0;
 protected:
  ~IDragHandler() = default;
};

class IEndDragHandler {
 public:
  virtual void OnEndDrag(const PointerEventData& e) = 0;
 protected:
  ~IEndDragHandler() = default;
};

class IScrollHandler {
 public:
  virtual void OnScroll(const PointerEventData& e) = 0;
 protected:
  ~IScrollHandler() = default;
};

// An element that catches pointer events inside its rectangle. Catching blocks whatever
// lies below, whether or not a handler up the chain takes the event.
class IRaycastTarget {
 public:
  virtual bool IsRaycastTarget() const = 0;
 protected:
  ~IRaycastTarget() = default;
};

}  // namespace engine
