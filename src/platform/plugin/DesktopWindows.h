#pragma once

#include <string>

namespace engine {

// The desktop's other windows, as far as the game needs them: bringing a dialog it
// opened (the portal's file chooser, zenity, kdialog) back to the front.
class DesktopWindows {
 public:
  // Finds the shown X11 window titled exactly `title` and asks the window manager to
  // bring it forward (raising it directly where there is none). False when there is no
  // such window or no X11 display (Wayland's own windows cannot be raised by another
  // program). Main thread: it shares the X11 error handler with the game's window.
  static bool RaiseByTitle(const std::string& title);
};

}  // namespace engine
