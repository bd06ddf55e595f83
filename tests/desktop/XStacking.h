#pragma once

#include <vector>

namespace desktoptest {

// The X11 windows that are children of the root window, bottom to top.
std::vector<unsigned long> StackingOrder();
// What a window manager does when the player presses a window's close button: it asks
// the program to close the window (WM_DELETE_WINDOW).
void AskToClose(unsigned long window);

}  // namespace desktoptest
