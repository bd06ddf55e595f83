#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "gameplay/ControlBindings.h"
#include "platform/engine/Behaviour.h"

namespace engine {
class RectTransform;
class Text;
}  // namespace engine

namespace tovo {

class UIBase;

// Settings → "Controls": the keys and pad buttons that play, and the three the player
// may move (steer left, steer right, take off). A rebind button waits for the next key;
// that key, by its place on the keyboard, is bound at once (the screens' own keys are
// refused with a word), and Escape or the pad's B keeps the old one. "Restore defaults"
// puts A, D and Space back.
class UIControls : public engine::Behaviour {
 public:
  static UIControls* instance;
  using Action = ControlBindings::Action;

  UIBase* uiBase = nullptr;
  std::array<engine::Text*, 3> keyTxt{};
  engine::Text* statusTxt = nullptr;
  std::function<void()> onClosed;

  void Show();
  void Hide();
  bool IsShowing() const;
  // Waits for the key of `action`.
  void Rebind(Action action);
  void CancelRebind();
  void RestoreDefaults_OnClick();
  void CloseBtn_OnClick();
  // The back key here: it drops a rebind under way, else closes the panel.
  void BackKey();
  // While a key is awaited (and in the frame it came), the keys are this panel's alone.
  bool TakesKeys() const;
  bool waiting() const { return waiting_ != Action::Count; }

  // "A D Space": the bound keys, for the settings row.
  static std::string Summary();

  static UIControls* Build(engine::RectTransform* canvas);

 protected:
  void Awake() override;
  void OnDestroy() override;
  void Update() override;

 private:
  void Refresh();
  void Finish();

  Action waiting_ = Action::Count;
  int64_t finishedFrame_ = -1;
};

}  // namespace tovo
