/*
 * Video output that draws into memory. Open allocates an OutputBuffer holding width × height
 * 32-bit pixels, the figures the player reads back, and a MemoryOutputRecord. The other ops either
 * write the pixel vector or only count and record their calls, and MemoryOutputLog exposes that
 * record to tests. kMemoryOutput lists the ops in the field order of VideoOutputOps.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "support/memory_output.h"

namespace dova {

struct OutputBuffer {
  Window* window;
  OutputFigures f;
  std::vector<uint32_t> pixels;
  MemoryOutputRecord log;
};

namespace {

constexpr uint32_t kFormat0RGB = 3;

OutputBuffer* Open(Window* window, uint32_t width, uint32_t height, uint32_t options) {
  // Zero sizes and sizes over 16384 are refused; Error reports this refusal.
  if (!width || !height || width > 16384 || height > 16384) return nullptr;
  auto* b = new OutputBuffer{};
  b->window = window;
  ScreenInfo s = GetScreenInfo();
  int32_t fw = 0, fh = 0, cx = 0, cy = 0;
  // Without a window, the frame size and client offset stay zero.
  if (window) {
    GetWindowFrameSize(window, &fw, &fh);
    GetWindowClientOffset(window, &cx, &cy);
  }
  b->f = {static_cast<int32_t>(width), static_cast<int32_t>(height), 0, 0, kFormat0RGB, cx, cy,
          s.width, s.height, s.bits_per_pixel, fw, fh};
  b->pixels.assign(size_t{width} * height, 0);
  // The window size is the client size plus the frame; e.g. 640×480 with a 16×39 frame gives
  // 656×519.
  b->f.window_width = b->f.width + fw;
  b->f.window_height = b->f.height + fh;
  b->log.displayed_width = b->f.width;
  b->log.displayed_height = b->f.height;
  b->log.open_options = options;
  return b;
}

void Close(OutputBuffer* b) { delete b; }

bool Lock(OutputBuffer* b, uint8_t** bits, ptrdiff_t* pitch) {
  *bits = reinterpret_cast<uint8_t*>(b->pixels.data());
  *pitch = static_cast<ptrdiff_t>(b->f.width) * 4;
  return true;
}

// Clears the top flag bit that SetPosition sets.
void Unlock(OutputBuffer* b) { b->f.surface_flags &= ~0x80000000u; }

void Present(OutputBuffer* b, const UpdateRect* rects, int count) {
  // A null rectangle list with a non-zero count counts as a whole-buffer present; a count of 0
  // records nothing.
  if (!rects && count) ++b->log.whole_presents;
  if (count) ++b->log.presents;
}

bool SetSize(OutputBuffer* b, int32_t width, int32_t height) {
  // Zero for either side means the screen's size on that side.
  b->log.displayed_width = width ? width : b->f.screen_width;
  b->log.displayed_height = height ? height : b->f.screen_height;
  b->f.window_width = b->log.displayed_width + b->f.frame_width;
  b->f.window_height = b->log.displayed_height + b->f.frame_height;
  return true;
}

void AdjustPosition(OutputBuffer*, int32_t*, int32_t*) {}

void SetPosition(OutputBuffer* b, int32_t x, int32_t y) {
  b->log.position_x = x;
  b->log.position_y = y;
  b->f.surface_flags |= 0x80000000u;
}

void Clear(OutputBuffer* b) { std::fill(b->pixels.begin(), b->pixels.end(), 0u); }

void BlackWindow(OutputBuffer*) {}

void DrawPixels(OutputBuffer* b, int32_t x, int32_t y, int32_t width, int32_t height, const uint32_t* pixels) {
  ++b->log.band_draws;
  // The peak is reset on each draw, then set to the largest bits 8–15 of any pixel; a null pixel
  // pointer leaves it 0.
  b->log.band_peak = 0;
  for (size_t i = 0; pixels && i < size_t(width) * size_t(height); ++i)
    b->log.band_peak = std::max(b->log.band_peak, pixels[i] >> 8 & 0xFF);
  b->log.band_x = x;
  b->log.band_y = y;
  b->log.band_width = width;
  b->log.band_height = height;
}

OutputFigures Figures(const OutputBuffer* b) { return b->f; }
const char* StyleName(const OutputBuffer*) { return "Memory surface (headless)"; }
const char* Error() { return "The memory surface is too large."; }

const VideoOutputOps kMemoryOutput = {Open,  Close,       Lock,       Unlock,  Present,   SetSize, AdjustPosition,
                                      SetPosition, Clear, BlackWindow, DrawPixels, Figures, StyleName, Error};

}  // namespace

const VideoOutputOps& MemoryOutput() { return kMemoryOutput; }
const MemoryOutputRecord& MemoryOutputLog(const OutputBuffer* buffer) { return buffer->log; }

}  // namespace dova
