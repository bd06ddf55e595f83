#pragma once

#include <string>

#include "platform/engine/Behaviour.h"

namespace engine {
class GameObject;
class RectTransform;
class Text;
}  // namespace engine

namespace tovo {

class UIBase;

// The loading panel over start-up and game loading: a main line and a line under it, and
// a Cancel button while a song downloads.
class UILoading : public engine::Behaviour {
 public:
  UIBase* uiBase = nullptr;
  engine::Text* contentTxt = nullptr;
  engine::Text* subTxt = nullptr;
  engine::RectTransform* discRect = nullptr;
  // Shown while a song downloads: the player can always leave.
  engine::GameObject* cancelBtn = nullptr;

  // The main line reads `content` followed by "...".
  void SetSub(const std::string& content, const std::string& sub);
  void Show(bool anim);
  void Hide(bool anim, bool hidden);
  // Turns the disc while a wait has no progress to show (a song being analysed).
  void SpinDisc(bool on);
  void ShowCancel(bool on);
  bool IsCancelShown() const;
  void BtnCancel_OnClick();

  static UILoading* Build(engine::RectTransform* canvas);
};

}  // namespace tovo
