// For the platform's own SDL back ends (display surfaces): the SDL window
// behind a real window.
#pragma once
#include <SDL.h>

#include "platform/window.h"

namespace dova {

// Null for a headless window.
SDL_Window* SdlWindowOf(const Window* window);

}  // namespace dova
