#pragma once

#include "platform/engine/Behaviour.h"

namespace engine {
class RectTransform;
class Text;
}  // namespace engine

namespace tovo {

class UIBase;

// The in-game HUD: the run's score.
class UIGameMenu : public engine::Behaviour {
 public:
  UIBase* uiBase = nullptr;
  engine::Text* scoreTxt = nullptr;
  int score = 0;

  void SetScore(bool isReset);
  int GetScore() const { return score; }
  void Show();
  void Hide();

  static UIGameMenu* Build(engine::RectTransform* canvas);
};

}  // namespace tovo
