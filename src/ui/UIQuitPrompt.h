#pragma once

#include "platform/engine/Behaviour.h"

namespace engine {
class RectTransform;
class UIImage;
}  // namespace engine

namespace tovo {

// "Quit Tovo?" with Quit and Cancel: what the back key asks on the bare menu. Quit
// saves the player's progress and ends the game the normal way.
class UIQuitPrompt : public engine::Behaviour {
 public:
  static UIQuitPrompt* instance;
  static constexpr const char* kQuestion = "Quit Tovo?";

  engine::UIImage* background = nullptr;
  engine::RectTransform* content = nullptr;
  float timeAnim = 0.25f;

  bool IsShowing() const { return isShowing_; }
  void Show();
  void Hide();
  void Quit_OnClick();
  void Cancel_OnClick();

  static UIQuitPrompt* Build(engine::RectTransform* canvas);

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  bool isShowing_ = false;
};

}  // namespace tovo
