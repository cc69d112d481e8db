// Surfaces of every format code in memory, and reading them back as RGBA.
#include <algorithm>
#include <cmath>

#include "format/flags.h"
#include "image/surface_image.h"

namespace dova {

SurfaceImage MakeSurfaceImage(uint32_t format, uint32_t width, uint32_t height) {
  SurfaceImage s;
  s.format = format;
  s.width = width;
  s.height = height;
  if (format == 15) {
    // Even sizes keep the chroma planes where the conversion expects them.
    s.pitch = (width + 1) & ~1u;
    s.bytes.assign(static_cast<size_t>(s.pitch) * height + 2 * static_cast<size_t>(s.pitch / 2) * (height / 2), 0);
  } else {
    // Other formats pack rows without padding: 565 at width 100 gives pitch 200.
    s.pitch = int64_t{width} * BytesPerPixelOfFormat(format);
    s.bytes.assign(static_cast<size_t>(s.pitch) * height, 0);
  }
  return s;
}

namespace {

uint8_t Clamp(double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 255.0))); }

// Studio-range YUV to RGB, for the surfaces that hold YUV.
void YuvToRgb(int y, int u, int v, uint8_t* out) {
  // Studio range: luma 16 maps to 0 and 235 to 1.164 x 219, about 255.
  double c = 1.164 * (y - 16);
  out[0] = Clamp(c + 1.596 * (v - 128));
  out[1] = Clamp(c - 0.391 * (u - 128) - 0.813 * (v - 128));
  out[2] = Clamp(c + 2.018 * (u - 128));
}

// A 16-bit channel of b bits at shift s, widened to 8 bits.
uint8_t Channel(uint32_t w, int bits, int shift) {
  // Copies the top bits into the freed low bits so the maximum widens to 255: 5-bit 31 gives 248 |
  // 7, 6-bit 63 gives 252 | 3, 4-bit 15 gives 240 | 15.
  uint32_t c = (w >> shift) & ((1u << bits) - 1);
  return static_cast<uint8_t>(c << (8 - bits) | c >> (2 * bits - 8 > 0 ? 2 * bits - 8 : 0));
}

}  // namespace

std::vector<uint8_t> SurfaceImageToRgba(const SurfaceImage& s) {
  // Starting every byte at 255 leaves alpha opaque for the formats that never write o[3].
  std::vector<uint8_t> rgba(static_cast<size_t>(s.width) * s.height * 4, 255);
  // Blue, green, red: bits and shift of the 16-bit layouts 7 to 12.
  static const int k16[6][6] = {{4, 0, 4, 4, 4, 8}, {5, 0, 5, 5, 5, 10}, {5, 0, 5, 5, 5, 10},
                                {5, 0, 6, 5, 5, 11}, {6, 0, 5, 6, 5, 11}, {6, 0, 6, 6, 4, 12}};
  for (uint32_t y = 0; y < s.height; ++y) {
    const uint8_t* row = s.bytes.data() + y * s.pitch;
    for (uint32_t x = 0; x < s.width; ++x) {
      uint8_t* o = &rgba[(static_cast<size_t>(y) * s.width + x) * 4];
      switch (s.format) {
        case 1: o[0] = row[3 * x + 2], o[1] = row[3 * x + 1], o[2] = row[3 * x]; break;
        case 2: o[0] = row[3 * x], o[1] = row[3 * x + 1], o[2] = row[3 * x + 2]; break;
        case 3: case 5: o[0] = row[4 * x + 2], o[1] = row[4 * x + 1], o[2] = row[4 * x]; break;
        case 4: case 6: o[0] = row[4 * x], o[1] = row[4 * x + 1], o[2] = row[4 * x + 2]; break;
        case 13: case 14: {
          // Two pixels share four bytes: YUY2 stores Y0 U Y1 V, UYVY stores U Y0 V Y1.
          const uint8_t* pair = row + 4 * (x / 2);
          bool yuy2 = s.format == 13;
          int luma = yuy2 ? pair[(x & 1) * 2] : pair[1 + (x & 1) * 2];
          int u = yuy2 ? pair[1] : pair[0], v = yuy2 ? pair[3] : pair[2];
          YuvToRgb(luma, u, v, o);
          break;
        }
        case 15: {
          int64_t cp = s.pitch / 2;
          // The V plane follows luma and U follows V, as YV12 lays them out.
          const uint8_t* vplane = s.bytes.data() + s.pitch * s.height;
          const uint8_t* uplane = vplane + cp * (s.height / 2);
          size_t c = static_cast<size_t>((y / 2) * cp + x / 2);
          YuvToRgb(row[x], uplane[c], vplane[c], o);
          break;
        }
        default: {
          uint32_t w = row[2 * x] | uint32_t{row[2 * x + 1]} << 8;
          // Row index is format minus 7, so format 7 reads blue from bits 0-3, green 4-7 and red
          // 8-11.
          const int* l = k16[s.format - 7];
          o[2] = Channel(w, l[0], l[1]);
          o[1] = Channel(w, l[2], l[3]);
          o[0] = Channel(w, l[4], l[5]);
          // The top four bits times 17 spread 0..15 over 0..255.
          if (s.format == 7) o[3] = static_cast<uint8_t>((w >> 12) * 17);
          if (s.format == 8) o[3] = (w & 0x8000) ? 255 : 0;
          break;
        }
      }
      if (s.format == 5 || s.format == 6) o[3] = row[4 * x + 3];
    }
  }
  return rgba;
}

}  // namespace dova
