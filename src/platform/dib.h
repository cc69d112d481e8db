// Memory pictures in the screen's format drawn into a window, stretched (the
// DIB section), and changes of the screen's display mode. The real back end
// draws through an SDL streaming texture and changes modes with SDL's
// full-screen display modes; the headless one keeps memory and numbers.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/surfaces.h"
#include "platform/window.h"

namespace dova {

struct DibSection;

// The layout of the screen: bits per pixel and the colour masks.
PixelFormat ScreenPixelFormat(Window* window);

// A top-down picture of width x height pixels at bits_per_pixel (16, 24 or
// 32), rows of row_bytes; masks of red, green and blue. Null on failure.
DibSection* CreateDibSection(Window* window, int32_t width, int32_t height, int32_t bits_per_pixel,
                             const uint32_t masks[3], int32_t row_bytes);
void DestroyDibSection(DibSection* dib);
uint8_t* DibSectionBits(DibSection* dib);

// Copies src of the picture to dst of the window, stretched. FlushWindow
// brings the result to the screen.
void StretchDibSection(DibSection* dib, const SurfaceRect& src, const SurfaceRect& dst);

// Changes the screen to width x height at a depth (bits per pixel; 0 keeps
// the depth). True when the screen now has that size and depth.
bool ChangeScreenMode(Window* window, int32_t width, int32_t height, int32_t bits_per_pixel);
// Back to the mode before the first change.
void RestoreScreenMode(Window* window);

// Headless: the display modes the screen offers (default: only its own).
struct ScreenMode {
  int32_t width, height, bits_per_pixel;
};
void SetHeadlessScreenModes(const std::vector<ScreenMode>& modes);

}  // namespace dova
