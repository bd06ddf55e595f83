#pragma once

#include <string>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Input.h"

namespace engine {
class Text;
}

namespace tovo {

// A line of how-to in the glyphs of what the player used last: empty for the pointer
// (the buttons say it all), the keys' words for the keyboard, the pad's for a gamepad.
class UIDeviceHint : public engine::Behaviour {
 public:
  engine::Text* text = nullptr;
  std::string keys;
  std::string pad;

  // The line for `device`.
  const std::string& For(engine::InputDevice device) const;

 protected:
  void OnEnable() override;
  void Update() override;

 private:
  void Show();
  engine::InputDevice shown_ = engine::InputDevice::Pointer;
  bool placed_ = false;
};

}  // namespace tovo
