#pragma once

#include "platform/engine/Behaviour.h"
#include "platform/ui/PointerHandlers.h"

namespace tovo {

class PlayerManager;

// The game scene's full-screen touch panel: whatever no screen element catches comes
// here (it makes itself the UI's fallback handler). A press is the first touch of a
// run; drags steer the ball; a release drops the drag's anchor.
class TouchPanelEventScript : public engine::Behaviour,
                              public engine::IPointerDownHandler,
                              public engine::IPointerUpHandler,
                              public engine::IBeginDragHandler,
                              public engine::IDragHandler,
                              public engine::IEndDragHandler {
 public:
  PlayerManager* player = nullptr;

  void OnPointerDown(const engine::PointerEventData& e) override;
  void OnPointerUp(const engine::PointerEventData& e) override;
  void OnBeginDrag(const engine::PointerEventData& e) override;
  void OnDrag(const engine::PointerEventData& e) override;
  void OnEndDrag(const engine::PointerEventData& e) override;

  // Takes the fallback place on the current event system (if it is free or already ours).
  void Register();

 protected:
  void OnEnable() override;
  void Start() override;
  void OnDisable() override;
};

}  // namespace tovo
