// The statistics band's text drawn with a real font (DejaVu Sans through
// SDL_ttf): yellow on black, centred, as 0x00RRGGBB pixels.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace dova {

// The size of text in the band's font.
void MeasureBandText(const std::string& text, int32_t* width, int32_t* height);

// The band: width x height black pixels with text in text_rgb (0xRRGGBB;
// yellow unless told otherwise), centred horizontally on width / 2, its top
// at row 0.
void RenderBand(const std::string& text, int32_t width, int32_t height, std::vector<uint32_t>* pixels,
                uint32_t text_rgb = 0xFFFF00);

}  // namespace dova
