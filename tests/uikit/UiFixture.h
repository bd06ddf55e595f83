/*
 * Gives the interface tests a ready engine with a canvas, an event system and a clock that
 * advances by a fixed step, plus helpers that build elements and play pointer input. Each input
 * helper queues an event and runs a frame, so its effects can be checked as soon as it returns. A
 * recorder component can be put on an element to see which pointer events reach it and in what
 * order.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/PointerHandlers.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UICanvas.h"
#include "platform/ui/UIImage.h"

namespace uitest {

using namespace engine;

// Writes down every pointer event it receives, as "down", "drag", "click" and so on.
class PointerRecorder : public Behaviour,
                        public IPointerDownHandler,
                        public IPointerUpHandler,
                        public IPointerClickHandler,
                        public IBeginDragHandler,
                        public IDragHandler,
                        public IEndDragHandler,
                        public IScrollHandler {
 public:
  std::vector<std::string> log;
  PointerEventData last;
  void OnPointerDown(const PointerEventData& e) override { Note("down", e); }
  void OnPointerUp(const PointerEventData& e) override { Note("up", e); }
  void OnPointerClick(const PointerEventData& e) override { Note("click", e); }
  void OnBeginDrag(const PointerEventData& e) override { Note("begin", e); }
  void OnDrag(const PointerEventData& e) override { Note("drag", e); }
  void OnEndDrag(const PointerEventData& e) override { Note("end", e); }
  void OnScroll(const PointerEventData& e) override { Note("scroll", e); }

 private:
  // The log keeps the whole sequence, but the event data is overwritten each time, so it belongs
  // to the latest entry.
  void Note(const char* what, const PointerEventData& e) {
    log.emplace_back(what);
    last = e;
  }
};

// One canvas filling the 720×1280 screen, an event system routing its pointer events,
// a virtual clock at 60 frames per second.
class UiFixture : public ::testing::Test {
 protected:
  // The engine is a member with its own initializer, so it exists before this body creates objects
  // in its scene.
  UiFixture() {
    canvas = engine.scene().Create("Canvas")->AddComponent<UICanvas>();
    root = canvas->rectTransform();
    events = engine.scene().Create("EventSystem")->AddComponent<EventSystem>();
  }

  // An element at a rectangle given from its parent's top-left corner, y down.
  RectTransform* Box(const std::string& name, RectTransform* parent, Rect r) {
    RectTransform* rt = RectTransform::Create(name, parent);
    // Anchors and pivot all sit at the parent's top-left corner, which is (0, 1) with y up. That
    // is why y is negated below, and with both anchors equal the size delta is simply the size:
    // {100, 100, 400, 600} becomes position (100, -100) and size (400, 600).
    rt->SetAnchors({0, 1}, {0, 1});
    rt->SetPivot({0, 1});
    rt->SetAnchoredPosition({r.x, -r.y});
    rt->SetSizeDelta({r.width, r.height});
    return rt;
  }
  UIImage* ImageBox(const std::string& name, RectTransform* parent, Rect r) {
    return Box(name, parent, r)->gameObject()->AddComponent<UIImage>();
  }
  Button* ButtonBox(const std::string& name, RectTransform* parent, Rect r, int* clicks) {
    RectTransform* rt = Box(name, parent, r);
    rt->gameObject()->AddComponent<UIImage>();
    Button* b = rt->gameObject()->AddComponent<Button>();
    // A null counter means clicks are not counted. Otherwise the handler writes through the
    // pointer, so the counter must live as long as the button can be clicked.
    if (clicks) b->onClick.Subscribe([clicks] { ++*clicks; });
    return b;
  }
  UICanvas* MakeCanvas(const std::string& name, int sortOrder) {
    UICanvas* c = engine.scene().Create(name)->AddComponent<UICanvas>();
    c->sortOrder = sortOrder;
    return c;
  }

  void Send(PointerPhase phase, Vector2 p, float wheel = 0) {
    // The event waits in the queue until the frame runs; without the tick nothing would have
    // reacted yet.
    Input::PushPointer({phase, p, wheel});
    engine.Tick();
  }
  void Press(Vector2 p) { Send(PointerPhase::Down, p); }
  void MoveTo(Vector2 p) { Send(PointerPhase::Move, p); }
  void Release(Vector2 p) { Send(PointerPhase::Up, p); }
  void Tap(Vector2 p) {
    Press(p);
    Release(p);
  }
  void Wheel(Vector2 p, float steps) { Send(PointerPhase::Wheel, p, steps); }
  // Down at `from`, `steps` moves to `to`, one per frame, then up there.
  void Drag(Vector2 from, Vector2 to, int steps, bool release = true) {
    Press(from);
    // Starts at 1 because the press already happened at the start point. From 700 to 400 in 10
    // steps the moves go to 670, 640 and so on, with the last exactly at the target.
    for (int i = 1; i <= steps; ++i) {
      float t = static_cast<float>(i) / static_cast<float>(steps);
      MoveTo({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
    }
    // Without a release the pointer stays down, and the caller ends the drag with its own Release.
    if (release) Release(to);
  }

  Engine engine{std::make_unique<VirtualClock>(1.0 / 60.0)};
  UICanvas* canvas = nullptr;
  RectTransform* root = nullptr;
  EventSystem* events = nullptr;
};

}  // namespace uitest
