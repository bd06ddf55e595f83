#pragma once

#include "platform/engine/Behaviour.h"

namespace engine {
class RectTransform;
}

namespace tovo {

// Show and hide of a sliding panel: shown, it rests at anchored y 0; hidden, it sits
// one own height higher (and is deactivated when asked).
class UIBase : public engine::Behaviour {
 public:
  engine::RectTransform* rect = nullptr;
  float timeAnimation = 1.0f;
  bool startHidden = false;

  virtual void Show(bool anim);
  virtual void Hide(bool anim, bool hideOnDone);

 protected:
  void Start() override;
};

}  // namespace tovo
