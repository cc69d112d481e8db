/*
 * Helpers behind the display tests, which take a screenshot and a reference, quantise them and
 * then compare them. Screenshot runs ImageMagick's import against the X root window and reads raw
 * 8-bit R, G, B bytes through a pipe. SurfaceToRgb expands a converted surface into the same R, G,
 * B layout. QuantiseRgb masks channels down to a screen's precision. Compare reports the largest
 * channel difference and the PSNR.
 */
#include "screen_compare.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace dova::test {

std::vector<uint8_t> Screenshot(int x, int y, int width, int height, const std::string& png_path) {
  std::string crop =
      std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+" + std::to_string(y);
  // The crop uses import's WxH+X+Y geometry; rgb:- writes raw 8-bit bytes to standard output.
  std::string command = "import -window root -crop " + crop + " -depth 8 rgb:- 2>/dev/null";
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {};
  size_t got = std::fread(rgb.data(), 1, rgb.size(), pipe);
  // A failed exit or a short read gives an empty result; 160x120 must deliver 57600 bytes.
  if (pclose(pipe) != 0 || got != rgb.size()) return {};
  // The PNG comes from a second import, and its result is ignored.
  if (!png_path.empty()) std::system(("import -window root -crop " + crop + " " + png_path + " 2>/dev/null").c_str());
  return rgb;
}

std::vector<uint8_t> SurfaceToRgb(const uint8_t* bits, int64_t pitch, int width, int height, uint32_t code) {
  std::vector<uint8_t> rgb;
  rgb.reserve(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = bits + y * pitch;
    for (int x = 0; x < width; ++x) {
      uint8_t r, g, b;
      if (code == 10) {
        // Code 10 is little-endian 5-6-5. Shifting back up leaves the low bits zero, so 0xFFFF
        // gives 248, 252, 248.
        uint16_t v = static_cast<uint16_t>(row[2 * x] | row[2 * x + 1] << 8);
        r = static_cast<uint8_t>((v >> 11) << 3), g = static_cast<uint8_t>(((v >> 5) & 63) << 2),
        b = static_cast<uint8_t>((v & 31) << 3);
      } else {
        int bytes = code == 1 ? 3 : 4;
        // Codes 1 and 3 store B, G, R in that order; the fourth byte of 4-byte pixels is ignored.
        b = row[bytes * x], g = row[bytes * x + 1], r = row[bytes * x + 2];
      }
      rgb.push_back(r), rgb.push_back(g), rgb.push_back(b);
    }
  }
  return rgb;
}

void QuantiseRgb(std::vector<uint8_t>& rgb, int red_bits, int green_bits, int blue_bits) {
  const int bits[3] = {red_bits, green_bits, blue_bits};
  // i % 3 picks the channel; 5 bits keeps the mask 0xF8.
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(rgb[i] & (0xFF << (8 - bits[i % 3])));
}

Difference Compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  Difference d{0, 99.0};
  double sum = 0;
  // Only the length both vectors share is compared.
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    int diff = std::abs(a[i] - b[i]);
    d.worst = std::max(d.worst, diff);
    sum += diff * diff;
  }
  // The PSNR divides by a.size() channels. A single channel 255 off among 3 bytes gives about 4.8
  // dB; equal data keeps 99.
  if (sum > 0) d.psnr = 10 * std::log10(255.0 * 255.0 * static_cast<double>(a.size()) / sum);
  return d;
}

}  // namespace dova::test
