// Drawing into a real window through its SDL renderer. What is drawn goes to
// a window-sized target first, so that drawing a few rectangles keeps the rest
// of the window as it was, and PresentWindowDrawing shows the target.
#pragma once
#include <SDL.h>

#include "platform/surfaces.h"
#include "platform/window_backend.h"

namespace dova {

// Takes a reference on the window's renderer, creating it on first use: the
// one SDL picks (SDL_RENDER_DRIVER names one), else SDL's software renderer,
// which also replaces an OpenGL renderer that has no graphics hardware. Null when it cannot be made, or while the
// window's own pixels are in use.
SDL_Renderer* AcquireWindowRenderer(Window* window);
void ReleaseWindowRenderer(Window* window);

// Copies src of the texture to dst of the window (scaled), or fills dst with
// black when texture is null.
void DrawIntoWindow(Window* window, SDL_Texture* texture, const SurfaceRect& src, const SurfaceRect& dst);
void PresentWindowDrawing(Window* window);

}  // namespace dova
