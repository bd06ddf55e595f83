#pragma once

#include <string>

#include "platform/engine/Behaviour.h"

namespace engine {
class CanvasGroup;
class RectTransform;
class Text;
}  // namespace engine

namespace tovo {

// The one toast line: a new message replaces the one on screen at once.
class UIToast : public engine::Behaviour {
 public:
  static UIToast* instance;
  engine::RectTransform* rect = nullptr;
  engine::CanvasGroup* canvas = nullptr;
  engine::Text* contentTxt = nullptr;

  // Fully visible for `time` seconds, then fades out over one second.
  static void Log(const std::string& str, float time);
  // A song's name as a toast quotes it: cut by its measured width (ending in "…") so the
  // words around it still fit the toast. The name itself is left as it is.
  static std::string Name(const std::string& name);
  static UIToast* Build(engine::RectTransform* canvas);
  // The message on screen now (empty when none was posted), for tests and the log.
  static std::string Current();
  // A message is on screen (fading counts).
  static bool IsVisible();

 protected:
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace tovo
