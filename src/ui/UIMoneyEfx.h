#pragma once

#include <string>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Math.h"

namespace engine {
class CanvasGroup;
class RectTransform;
class Text;
}  // namespace engine

namespace tovo {

// The floating coin-change label beside the coin counter. Positions are UI world
// points (see UIWorld): canvas pixels / 100, y up.
class UIMoneyEfx : public engine::Behaviour {
 public:
  static UIMoneyEfx* instance;
  engine::RectTransform* rect = nullptr;
  engine::CanvasGroup* canvas = nullptr;
  engine::Text* contentTxt = nullptr;

  static void Log(const std::string& str, engine::Vector3 pos, float time);
  static UIMoneyEfx* Build(engine::RectTransform* canvas);

 protected:
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace tovo
