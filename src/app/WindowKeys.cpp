/*
 * Toggles full screen on F11, and does nothing while window is null.
 */
#include "app/WindowKeys.h"

#include "platform/engine/Input.h"
#include "platform/render/Window.h"

namespace tovo {

void WindowKeys::Update() {
  if (window && engine::Input::GetKeyDown(engine::Key::F11)) window->ToggleFullscreen();
}

}  // namespace tovo
