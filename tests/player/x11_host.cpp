/*
 * Creates, destroys and inspects X windows for the embedding test over one shared display
 * connection, opened on first use.
 */
#include "x11_host.h"

#include <X11/Xlib.h>

namespace dova::test {
namespace {

Display* HostDisplay() {
  // The function-local static opens the connection once and keeps it for the process. It stays
  // null when no X server is reachable.
  static Display* display = XOpenDisplay(nullptr);
  return display;
}

}  // namespace

uint64_t CreateHostWindow(int width, int height) {
  Display* d = HostDisplay();
  if (!d) return 0;
  ::Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, static_cast<unsigned>(width),
                                   static_cast<unsigned>(height), 0, 0, 0);
  XStoreName(d, w, "host");
  XMapWindow(d, w);
  // XSync makes the server create and map the window before its id is returned.
  XSync(d, False);
  return w;
}

void DestroyHostWindow(uint64_t window) {
  if (!window || !HostDisplay()) return;
  XDestroyWindow(HostDisplay(), static_cast<::Window>(window));
  XSync(HostDisplay(), False);
}

std::vector<std::string> ChildWindowNames(uint64_t window) {
  std::vector<std::string> names;
  Display* d = HostDisplay();
  ::Window root, parent, *children = nullptr;
  unsigned int count = 0;
  if (!d || !XQueryTree(d, static_cast<::Window>(window), &root, &parent, &children, &count)) return names;
  for (unsigned int i = 0; i < count; ++i) {
    char* name = nullptr;
    // A child without a name gives an empty string, so the names line up with the children.
    names.push_back(XFetchName(d, children[i], &name) && name ? name : "");
    if (name) XFree(name);
  }
  if (children) XFree(children);
  return names;
}

}  // namespace dova::test
