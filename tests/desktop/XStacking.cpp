/*
 * Queries window order and posts close requests straight through Xlib. Each function opens its own
 * connection and closes it before returning; without a display the list is empty and nothing is
 * sent.
 */
#include "XStacking.h"

// Apart from the tests: Xlib's macros clash with names in the game's headers.
#include <X11/Xlib.h>

namespace desktoptest {

std::vector<unsigned long> StackingOrder() {
  std::vector<unsigned long> order;
  Display* d = XOpenDisplay(nullptr);
  if (!d) return order;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int n = 0;
  if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) {
    order.assign(children, children + n);
    if (children) XFree(children);
  }
  XCloseDisplay(d);
  return order;
}

void AskToClose(unsigned long window) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  // With no event mask, the server delivers this to the client that created the window, whatever
  // events it selected.
  XSendEvent(d, window, False, NoEventMask, &e);
  XSync(d, False);
  XCloseDisplay(d);
}

}  // namespace desktoptest
