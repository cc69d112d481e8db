// Comparing a screenshot of the window with the frame's own conversion.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace dova::test {

// The screen's R, G, B bytes of (x, y, width, height), taken from the X
// server with ImageMagick's import; empty when that fails. A PNG of the same
// area is saved as png_path when it is not empty.
std::vector<uint8_t> Screenshot(int x, int y, int width, int height, const std::string& png_path);

// R, G, B bytes of a converted surface (format codes 1, 3 and 10).
std::vector<uint8_t> SurfaceToRgb(const uint8_t* bits, int64_t pitch, int width, int height, uint32_t code);

// Keeps the top `bits` bits of every channel (what a screen of that depth
// can show), so both sides of a comparison are at the screen's precision.
void QuantiseRgb(std::vector<uint8_t>& rgb, int red_bits, int green_bits, int blue_bits);

struct Difference {
  int worst;    // largest difference of one channel
  double psnr;  // dB over all channels (99 when equal)
};
Difference Compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

}  // namespace dova::test
