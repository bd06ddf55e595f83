#include "platform/plugin/DesktopWindows.h"

#include "platform/plugin/FileChooserCommand.h"

// Last: Xlib's macros (None, Status, Bool) would clash with the engine's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace engine {
namespace {

// A window that went away during the search is no reason to end the game, which is what
// Xlib's own handler would do.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

std::string TitleOf(Display* d, Window w) {
  const Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(d, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) == Success &&
      data && format == 8) {
    title.assign(reinterpret_cast<const char*>(data), count);
  }
  if (data) XFree(data);
  if (!title.empty()) return title;
  char* name = nullptr;
  if (XFetchName(d, w, &name) && name) {
    title = name;
    XFree(name);
  }
  return title;
}

// Top-level windows, and the clients inside a window manager's frames.
Window Find(Display* d, Window parent, const std::string& title, int depth) {
  Window root = 0, up = 0;
  Window* children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(d, parent, &root, &up, &children, &n)) return 0;
  Window found = 0;
  for (unsigned int i = n; i-- > 0 && !found;) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
    if (TitleOf(d, children[i]) == title) {
      found = children[i];
    } else if (depth < 2) {
      found = Find(d, children[i], title, depth + 1);
    }
  }
  if (children) XFree(children);
  return found;
}

}  // namespace

bool DesktopWindows::RaiseByTitle(const std::string& title) {
  if (title.empty() || FileChooser::Headless()) return false;
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  auto previous = XSetErrorHandler(IgnoreErrors);
  const Window root = DefaultRootWindow(d);
  const Window w = Find(d, root, title, 0);
  if (w) {
    // The EWMH way: the window manager decides, and may refuse to let one program raise
    // another's window. Without a window manager the raise itself does it.
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = 1;  // asked by an application
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XRaiseWindow(d, w);
    XSync(d, False);
  }
  XSetErrorHandler(previous);
  XCloseDisplay(d);
  return w != 0;
}

}  // namespace engine
