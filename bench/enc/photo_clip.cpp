// Makes a Y4M clip from photographs (binary PPM files): each photograph is
// shown for a run of frames as a slow pan and zoom over it, with hard cuts
// between photographs. With --grain the clip looks like camera footage:
// Gaussian film grain (sigma 2 on luma, 0.8 on chroma) over every frame and
// a few sprites moving across the pictures. With --whole-pixel the window
// keeps its size and moves one whole pixel right and down per frame, so
// every block has an exact whole-pixel match in the frame before (the ideal
// case for whole-pixel motion vectors, to compare against).
// Usage: photo_clip [--grain] [--whole-pixel] W H FRAMES_PER_PHOTO OUT.y4m A.ppm [B.ppm ...]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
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

// The window covers 60% to 55% of the photograph's width while it moves
// right and down; bilinear sampling gives sub-pixel motion. A whole-pixel
// pan keeps 60% and moves by whole output pixels.
void DrawPan(const Image& img, int t, int per, bool whole_pixel, int w, int h, std::vector<uint8_t>& rgba) {
  double scale = (0.60 - (whole_pixel ? 0 : 0.05 * t / per)) * img.w / w;
  double dx = whole_pixel ? 1 : 1.3, dy = whole_pixel ? 1 : 0.6;
  double x0 = img.w * 0.1 + t * dx * scale, y0 = img.h * 0.15 + t * dy * scale;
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
}

// Three sprites crossing the picture at whole and fractional speeds: a
// shaded ball, a flat box and a striped box.
void DrawSprites(int frame, int w, int h, std::vector<uint8_t>& rgba) {
  auto put = [&](int x, int y, int r, int g, int b) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
    p[0] = static_cast<uint8_t>(r), p[1] = static_cast<uint8_t>(g), p[2] = static_cast<uint8_t>(b);
  };
  const int size = std::max(8, h / 8);
  double bx = -size + frame * 3.5, by = h * 0.3 + std::sin(frame * 0.1) * h * 0.15;
  for (int y = -size; y <= size; ++y)
    for (int x = -size; x <= size; ++x) {
      double d = std::sqrt(double(x * x + y * y)) / size;
      if (d <= 1) put(int(bx) + x, int(by) + y, int(230 - 120 * d), int(60 + 40 * d), int(40));
    }
  int fx = w - frame * 2, fy = h * 2 / 3;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < 2 * size; ++x) put(fx + x, fy + y, 40, 90, 200);
  int sx = w / 2 + static_cast<int>(std::lround(std::sin(frame * 0.07) * w * 0.3)), sy = h / 8 + frame % (h / 2);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) put(sx + x, sy + y, (x / 4) % 2 ? 250 : 20, 220, (y / 4) % 2 ? 30 : 240);
}

// Adds zero-mean Gaussian noise of the given sigma to a plane.
void AddGrain(std::vector<uint8_t>& plane, double sigma, std::mt19937& rng) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (size_t i = 0; i < plane.size(); i += 2) {
    // Box-Muller: two independent deviates per pair of uniforms.
    double r = std::sqrt(-2 * std::log(1 - unit(rng))), a = 2 * M_PI * unit(rng);
    double n[2] = {r * std::cos(a), r * std::sin(a)};
    for (size_t k = 0; k < 2 && i + k < plane.size(); ++k) {
      double v = plane[i + k] + sigma * n[k];
      plane[i + k] = static_cast<uint8_t>(std::lround(std::min(255.0, std::max(0.0, v))));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool grain = false, whole_pixel = false;
  for (; argc > 1 && argv[1][0] == '-' && argv[1][1] == '-'; ++argv, --argc) {
    if (std::strcmp(argv[1], "--grain") == 0) {
      grain = true;
    } else if (std::strcmp(argv[1], "--whole-pixel") == 0) {
      whole_pixel = true;
    } else {
      std::fprintf(stderr, "photo_clip: unknown option %s\n", argv[1]);
      return 1;
    }
  }
  if (argc < 6) {
    std::fprintf(stderr, "usage: photo_clip [--grain] [--whole-pixel] W H FRAMES_PER_PHOTO OUT.y4m A.ppm [B.ppm ...]\n");
    return 1;
  }
  int w = std::atoi(argv[1]), h = std::atoi(argv[2]), per = std::atoi(argv[3]);
  FILE* out = std::fopen(argv[4], "wb");
  if (!out || w <= 0 || h <= 0 || per <= 0) return 1;
  std::fprintf(out, "YUV4MPEG2 W%d H%d F30:1 Ip A1:1 C420jpeg\n", w, h);
  std::vector<uint8_t> rgba(size_t(w) * h * 4);
  dova::Picture pic;
  dova::ResizePicture(pic, static_cast<uint32_t>(w), static_cast<uint32_t>(h), false);
  std::mt19937 rng(16);
  int frame = 0;
  for (int i = 5; i < argc; ++i) {
    Image img;
    if (!ReadPpm(argv[i], img)) {
      std::fprintf(stderr, "photo_clip: cannot read %s\n", argv[i]);
      return 1;
    }
    for (int t = 0; t < per; ++t, ++frame) {
      DrawPan(img, t, per, whole_pixel, w, h, rgba);
      if (grain) DrawSprites(frame, w, h, rgba);
      dova::ConvertRgbaToPicture(rgba.data(), pic);
      if (grain) {
        AddGrain(pic.y, 2.0, rng);
        AddGrain(pic.u, 0.8, rng);
        AddGrain(pic.v, 0.8, rng);
      }
      std::fprintf(out, "FRAME\n");
      std::fwrite(pic.y.data(), 1, pic.y.size(), out);
      std::fwrite(pic.u.data(), 1, pic.u.size(), out);
      std::fwrite(pic.v.data(), 1, pic.v.size(), out);
    }
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
