// Makes a Y4M clip from photographs (binary PPM files): each photograph is
// shown for a run of frames as a slow pan and zoom over it, with hard cuts
// between photographs. Usage: photo_clip W H FRAMES_PER_PHOTO OUT.y4m A.ppm [B.ppm ...]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "enc/picture.h"
#include "enc/rgb_to_yuv.h"

namespace {

struct Image {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
};

bool ReadPpm(const char* path, Image& img) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  int maxval = 0;
  bool ok = std::fscanf(f, "P6 %d %d %d", &img.w, &img.h, &maxval) == 3 && maxval == 255 && std::fgetc(f) != EOF;
  if (ok) {
    img.rgb.resize(size_t(img.w) * img.h * 3);
    ok = std::fread(img.rgb.data(), 1, img.rgb.size(), f) == img.rgb.size();
  }
  std::fclose(f);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: photo_clip W H FRAMES_PER_PHOTO OUT.y4m A.ppm [B.ppm ...]\n");
    return 1;
  }
  int w = std::atoi(argv[1]), h = std::atoi(argv[2]), per = std::atoi(argv[3]);
  FILE* out = std::fopen(argv[4], "wb");
  if (!out || w <= 0 || h <= 0 || per <= 0) return 1;
  std::fprintf(out, "YUV4MPEG2 W%d H%d F30:1 Ip A1:1 C420jpeg\n", w, h);
  std::vector<uint8_t> rgba(size_t(w) * h * 4);
  dova::Picture pic;
  dova::ResizePicture(pic, static_cast<uint32_t>(w), static_cast<uint32_t>(h), false);
  for (int i = 5; i < argc; ++i) {
    Image img;
    if (!ReadPpm(argv[i], img)) {
      std::fprintf(stderr, "photo_clip: cannot read %s\n", argv[i]);
      return 1;
    }
    for (int t = 0; t < per; ++t) {
      // The window covers 60% to 55% of the photograph's width while it moves
      // right and down; bilinear sampling gives sub-pixel motion.
      double scale = (0.60 - 0.05 * t / per) * img.w / w;
      double x0 = img.w * 0.1 + t * 1.3 * scale, y0 = img.h * 0.15 + t * 0.6 * scale;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          double sx = x0 + x * scale, sy = y0 + y * scale;
          int ix = std::min(static_cast<int>(sx), img.w - 2), iy = std::min(static_cast<int>(sy), img.h - 2);
          double fx = sx - ix, fy = sy - iy;
          for (int c = 0; c < 3; ++c) {
            auto p = [&](int px, int py) { return img.rgb[(size_t(py) * img.w + px) * 3 + c]; };
            double v = (p(ix, iy) * (1 - fx) + p(ix + 1, iy) * fx) * (1 - fy) +
                       (p(ix, iy + 1) * (1 - fx) + p(ix + 1, iy + 1) * fx) * fy;
            rgba[(size_t(y) * w + x) * 4 + c] = static_cast<uint8_t>(v + 0.5);
          }
          rgba[(size_t(y) * w + x) * 4 + 3] = 255;
        }
      dova::ConvertRgbaToPicture(rgba.data(), pic);
      std::fprintf(out, "FRAME\n");
      std::fwrite(pic.y.data(), 1, pic.y.size(), out);
      std::fwrite(pic.u.data(), 1, pic.u.size(), out);
      std::fwrite(pic.v.data(), 1, pic.v.size(), out);
    }
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
