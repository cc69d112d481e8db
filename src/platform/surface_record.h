// The record behind a video surface or DIB section, for the back ends.
#pragma once
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/surfaces.h"

namespace dova {

struct VideoSurface {
  Window* window;
  SurfaceKind kind;
  PixelFormat format;
  int32_t width, height;
  // Memory the caller writes (headless surfaces, and the real surfaces that
  // are uploaded from memory), pitch bytes per row.
  struct FreeMemory {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<uint8_t, FreeMemory> memory;
  int32_t pitch;
  SDL_Texture* texture;  // real surfaces other than the primary
  SDL_Surface* locked;   // the primary while locked
  bool texture_locked;   // the texture itself was locked (RGB video surfaces)
  bool overlay_shown;
  SurfaceRect overlay_dst;
};

// Makes a surface of a format; pitch 0 chooses the surface's own. Null on
// failure. (Video surfaces and DIB sections both come from here.)
VideoSurface* MakeSurface(Window* window, SurfaceKind kind, const PixelFormat& format, int32_t width, int32_t height,
                          int32_t pitch);

// Gives the surface size bytes of zeroed memory; false when there is not
// that much.
bool AllocateSurfaceMemory(VideoSurface* surface, size_t size);

// Bytes of memory for width x height in a format, with its pitch (YV12: the
// three planes, with room for a last chroma row of an odd height).
size_t SurfaceMemorySize(const PixelFormat& format, int32_t width, int32_t height, int32_t* pitch);

// The real back end.
bool SdlOpenSurfaceDevice(Window* window);
void SdlCloseSurfaceDevice(Window* window);
bool SdlCreateSurface(VideoSurface* surface, int32_t pitch);
void SdlReleaseSurface(VideoSurface* surface);
uint32_t SdlLockSurface(VideoSurface* surface, SurfaceLock* lock);
void SdlUnlockSurface(VideoSurface* surface);
void SdlPlaceOverlay(VideoSurface* surface, bool shown, const SurfaceRect& src, const SurfaceRect& dst);
void SdlBlitSurface(VideoSurface* surface, const SurfaceRect& src, const SurfaceRect& dst);
void SdlFlushWindow(Window* window);
PixelFormat SdlScreenFormat();

// SDL pixel format of ours (0 when SDL has none) and ours of SDL's.
uint32_t SdlFormatOf(const PixelFormat& format);
PixelFormat FormatOfSdl(uint32_t sdl_format);

}  // namespace dova
