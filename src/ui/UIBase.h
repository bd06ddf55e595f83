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

 private:
  // A Show or Hide that came before the panel's first frame (a catalog that answers
  // within the game's first frame shows the menu that early) outranks startHidden.
  bool placed_ = false;
};

}  // namespace tovo
