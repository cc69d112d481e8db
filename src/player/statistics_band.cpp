/*
 * Measures and renders the statistics band's text with SDL_ttf, using one font that is opened on
 * first use. When no font can be opened, measuring falls back to a fixed size per character and
 * rendering yields an all-black band, so the band keeps its size either way.
 */
#include "player/statistics_band.h"

#include <SDL_ttf.h>

#include <cstdio>

namespace dova {
namespace {

constexpr int kPointSize = 12;
// Without the font the band is measured at this size per character and drawn black.
constexpr int32_t kFallbackCharWidth = 7, kFallbackHeight = 15;

const char* const kFontPaths[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/TTF/DejaVuSans.ttf",
    "/usr/share/fonts/dejavu/DejaVuSans.ttf",
};

// The band font, opened once for the process (null when unavailable).
TTF_Font* BandFont() {
  // The lambda runs only on the first call; a failed init or a missing font is remembered as null,
  // so later calls neither retry nor repeat the warning.
  static TTF_Font* font = [] {
    if (!TTF_WasInit() && TTF_Init() != 0) return static_cast<TTF_Font*>(nullptr);
    for (const char* path : kFontPaths)
      if (TTF_Font* f = TTF_OpenFont(path, kPointSize)) return f;
    std::fprintf(stderr, "dovaplay: no DejaVu Sans font found (fonts-dejavu-core); statistics not drawn\n");
    return static_cast<TTF_Font*>(nullptr);
  }();
  return font;
}

}  // namespace

void MeasureBandText(const std::string& text, int32_t* width, int32_t* height) {
  int w = 0, h = 0;
  TTF_Font* font = BandFont();
  if (!font || TTF_SizeUTF8(font, text.c_str(), &w, &h) != 0) {
    // Example: 20 characters measure 140 x 15.
    w = static_cast<int>(text.size()) * kFallbackCharWidth;
    h = kFallbackHeight;
  }
  *width = w;
  *height = h;
}

void RenderBand(const std::string& text, int32_t width, int32_t height, std::vector<uint32_t>* pixels,
                uint32_t text_rgb) {
  // The band is cleared to black first, so every early return below still leaves a black band of
  // the full size.
  pixels->assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0u);
  TTF_Font* font = BandFont();
  if (!font || width <= 0 || height <= 0) return;
  const SDL_Color ink{static_cast<uint8_t>(text_rgb >> 16), static_cast<uint8_t>(text_rgb >> 8),
                      static_cast<uint8_t>(text_rgb), 255};
  SDL_Surface* s = TTF_RenderUTF8_Shaded(font, text.c_str(), ink, SDL_Color{0, 0, 0, 255});
  if (!s) return;
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGB888, 0);
  SDL_FreeSurface(s);
  if (!rgb) return;
  // A 300-pixel band and 120-pixel text give left 90; text wider than the band starts at a
  // negative column and is clipped on both sides by the dx test.
  int32_t left = width / 2 - rgb->w / 2;
  for (int32_t y = 0; y < rgb->h && y < height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(rgb->pixels) + y * rgb->pitch);
    for (int32_t x = 0; x < rgb->w; ++x) {
      int32_t dx = left + x;
      // The mask drops the top byte, so the pixels come out as 0x00RRGGBB.
      if (dx >= 0 && dx < width) (*pixels)[static_cast<size_t>(y) * width + dx] = row[x] & 0xFFFFFF;
    }
  }
  SDL_FreeSurface(rgb);
}

}  // namespace dova
