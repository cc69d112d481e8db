// Embedding the player's window in another program's X11 window. Kept apart
// because Xlib's names (Window, None, Status, ...) clash with ours.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include "platform/ui.h"
#include "platform/window_sdl.h"

namespace dova {
namespace {

bool g_x_error = false;
int NoteXError(Display*, XErrorEvent*) {
  g_x_error = true;
  return 0;
}

}  // namespace

bool EmbedWindowIn(Window* window, uint64_t parent) {
  SDL_Window* sdl = SdlWindowOf(window);
  if (!sdl || !parent) return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(sdl, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  Display* display = info.info.x11.display;
  // A parent that does not exist is an X error: noted here, not fatal.
  XSync(display, 0);
  g_x_error = false;
  XErrorHandler previous = XSetErrorHandler(NoteXError);
  XReparentWindow(display, info.info.x11.window, static_cast<::Window>(parent), 0, 0);
  XSync(display, 0);
  XSetErrorHandler(previous);
  return !g_x_error;
}

}  // namespace dova
