#pragma once

#include "platform/engine/Behaviour.h"

namespace engine {
class RectTransform;
class UIImage;
}  // namespace engine

namespace tovo {

// The rate-us prompt: a backdrop that fades in and a card that slides in from above.
class UIRateUs : public engine::Behaviour {
 public:
  static UIRateUs* instance;
  static constexpr const char* kVotedKey = "VOTED";

  engine::UIImage* background = nullptr;
  engine::RectTransform* content = nullptr;
  float timeAnim = 0.5f;
  float appearRateAtStart = 0.5f;
  float appearRateAtIdle = 0.4f;
  bool isShowing = false;
  bool isAuto = true;
  bool backPressed = false;

  // 0: start-up chance, 1: menu chance, 2: back key (closing quits), other: always.
  static void DOShow(int state);
  void Show();
  void Hide();
  void Rate(bool happy);

  static UIRateUs* Build(engine::RectTransform* canvas);

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;
};

}  // namespace tovo
