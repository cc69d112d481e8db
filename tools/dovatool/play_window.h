// dovatool play --window: frames shown in a real window through a display
// buffer.
#pragma once
#include <cstdint>

#include "core/movie.h"

namespace dova::tool {

struct PlayWindow;

// A window at (x, y) (kCentred: centred) showing a width x height buffer of
// a blitting style (0 = the first that works). Null with a message on stderr.
PlayWindow* OpenPlayWindow(uint32_t width, uint32_t height, int32_t x, int32_t y, uint32_t style);
void ClosePlayWindow(PlayWindow* window);

// Converts the movie's newest frame into the buffer and presents what
// changed. False once the user has closed the window.
bool ShowFrame(PlayWindow* window, Movie* movie);

// For the summary: the style's name and the screen's bits per pixel.
const char* PlayWindowStyleName(const PlayWindow* window);
int PlayWindowBitsPerPixel(const PlayWindow* window);

}  // namespace dova::tool
