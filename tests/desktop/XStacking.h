#pragma once

#include <vector>

namespace desktoptest {

// The X11 windows that are children of the root window, bottom to top.
std::vector<unsigned long> StackingOrder();

}  // namespace desktoptest
