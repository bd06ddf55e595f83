/*
 * Keeps a line of help in step with the input device used last, rewriting it on enable and when
 * that device changes.
 */
#include "ui/UIDeviceHint.h"

#include "platform/ui/Text.h"

namespace tovo {

const std::string& UIDeviceHint::For(engine::InputDevice device) const {
  // Static because a reference to it is returned and must outlive the call.
  static const std::string none;
  switch (device) {
    case engine::InputDevice::Keyboard: return keys;
    case engine::InputDevice::Gamepad: return pad;
    default: return none;
  }
}

void UIDeviceHint::Show() {
  shown_ = engine::Input::LastDevice();
  placed_ = true;
  if (text) text->SetText(For(shown_));
}

void UIDeviceHint::OnEnable() { Show(); }

void UIDeviceHint::Update() {
  if (!placed_ || engine::Input::LastDevice() != shown_) Show();
}

}  // namespace tovo
