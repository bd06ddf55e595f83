#pragma once

#include <string>

#include "data/Saturating.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Input.h"

namespace engine {
class RectTransform;
class Text;
}  // namespace engine

namespace tovo {

class UIBase;

// The in-game HUD: the run's score, and a line that says how to start and steer.
//
// A landing is the run's point at once, but the HUD counts it up only as the tile's
// flash finishes (0.2 s later): `owed` holds the points landed and not shown yet, so
// a run that ends on a landing still scores it.
class UIGameMenu : public engine::Behaviour {
 public:
  static constexpr const char* kHint = "Tap or press Space to start \u2014 drag or use \u2190/\u2192 to steer";
  // The hint in the glyphs of what the player used last: the pointer (kHint), the keys
  // (with the keys bound now), or a gamepad.
  static std::string HintFor(engine::InputDevice device);

  UIBase* uiBase = nullptr;
  engine::Text* scoreTxt = nullptr;
  engine::Text* hintTxt = nullptr;
  int score = 0;  // the points shown
  int owed = 0;

  void SetScore(bool isReset);
  // The run's score: what is shown and what is on its way.
  int GetScore() const { return SaturatingAdd(score, owed); }
  void OwePoint() { owed = SaturatingAdd(owed, 1); }
  // One owed point reaches the display (none when the run's end paid them already).
  void PayPoint();
  // Every owed point shown at once.
  void PayAll();
  // The start hint is up while a level waits for its first touch.
  void ShowHint(bool on);
  void Show();
  void Hide();

  static UIGameMenu* Build(engine::RectTransform* canvas);

 protected:
  void Update() override;

 private:
  bool hintOn_ = false;
  engine::InputDevice hintDevice_ = engine::InputDevice::Pointer;
};

}  // namespace tovo
