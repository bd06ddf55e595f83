#pragma once

#include "platform/engine/Behaviour.h"

namespace engine {

class RectTransform;

// Settings for a whole subtree: its alpha multiplies every graphic below (and nested
// groups multiply again), blocksRaycasts false lets pointer events pass through the
// subtree, interactable false turns off every button in it. An alpha of 0 hides but
// still catches pointer events unless blocksRaycasts is off, so an invisible full-screen
// blocker stays possible.
class CanvasGroup : public Behaviour {
 public:
  ~CanvasGroup() override;

  float alpha() const { return alpha_; }
  void SetAlpha(float a) { alpha_ = a < 0 ? 0 : (a > 1 ? 1 : a); }
  bool blocksRaycasts = true;
  bool interactable = true;

  RectTransform* rectTransform() const;

 protected:
  void Awake() override;

 private:
  float alpha_ = 1;
};

}  // namespace engine
