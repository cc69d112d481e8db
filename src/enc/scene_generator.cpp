#include "enc/scene_generator.h"

#include <cmath>
#include <cstring>

#include "enc/rgb_to_yuv.h"

namespace dova {
namespace {

uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
  h ^= h >> 13;
  h *= 0x85EBCA6Bu;
  h ^= h >> 16;
  return h;
}

// Smooth value noise in 0..1 with a lattice spacing of cell pixels, read
// along a row from left to right: the lattice corners are fetched again only
// when x enters the next cell.
class ValueNoise {
 public:
  ValueNoise(uint32_t y, uint32_t cell, uint32_t seed) : cell_(cell), seed_(seed) {
    float fy = static_cast<float>(y) / cell;
    iy_ = static_cast<uint32_t>(fy);
    ty_ = fy - iy_;
    ty_ = ty_ * ty_ * (3 - 2 * ty_);
  }
  float At(uint32_t x) {
    float fx = static_cast<float>(x) / cell_;
    uint32_t ix = static_cast<uint32_t>(fx);
    if (ix != ix_) {
      ix_ = ix;
      for (int k = 0; k < 4; ++k) corner_[k] = (Hash(ix + (k & 1), iy_ + (k >> 1), seed_) & 0xFFFF) / 65535.0f;
    }
    float tx = fx - ix;
    tx = tx * tx * (3 - 2 * tx);
    float top = corner_[0] + (corner_[1] - corner_[0]) * tx;
    float bottom = corner_[2] + (corner_[3] - corner_[2]) * tx;
    return top + (bottom - top) * ty_;
  }

 private:
  uint32_t cell_, seed_, iy_, ix_ = UINT32_MAX;
  float ty_, corner_[4] = {};
};

uint8_t ToByte(float v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v + 0.5f); }

struct Rgb {
  float r, g, b;
};

void Blend(uint8_t* px, Rgb c, float alpha) {
  px[0] = ToByte(px[0] + (c.r - px[0]) * alpha);
  px[1] = ToByte(px[1] + (c.g - px[1]) * alpha);
  px[2] = ToByte(px[2] + (c.b - px[2]) * alpha);
}

// Coverage of a pixel by a shape edge at signed distance d (negative inside).
float Coverage(float d) { return d <= -0.5f ? 1.0f : d >= 0.5f ? 0.0f : 0.5f - d; }

// Blends a shape given by its signed distance over the pixels of its
// bounding box x0..x1, y0..y1 (the margin holds its anti-aliased edge, which
// for the flat ellipse reaches a little over a pixel out).
template <typename Distance>
void DrawShape(uint8_t* buf, uint32_t w, uint32_t h, float x0, float y0, float x1, float y1, Distance distance,
               Rgb colour) {
  auto first = [](float v) { return v < 0 ? 0u : static_cast<uint32_t>(v); };
  auto last = [](float v, uint32_t size) { return v < 0 ? 0u : v >= size ? size : static_cast<uint32_t>(v) + 1; };
  const uint32_t xa = first(x0 - 2), xb = last(x1 + 2, w), ya = first(y0 - 2), yb = last(y1 + 2, h);
  for (uint32_t y = ya; y < yb; ++y)
    for (uint32_t x = xa; x < xb; ++x) {
      float d = distance(x + 0.5f, y + 0.5f);
      if (d < 0.5f) Blend(buf + (size_t{y} * w + x) * 4, colour, Coverage(d));
    }
}

}  // namespace

const char* SceneGenerator::Names() { return "mix pan shapes text noise gradient cut"; }

bool SceneGenerator::Init(const std::string& name, uint32_t width, uint32_t height, uint32_t frame_count) {
  static const struct {
    const char* name;
    uint32_t parts;
  } kScenes[] = {
      {"mix", kTexture | kShapes | kText | kNoise | kGradient | kCut | kPan},
      {"pan", kTexture | kPan},
      {"shapes", kGradient | kShapes},
      {"text", kText},
      {"noise", kNoise},
      {"gradient", kGradient},
      {"cut", kTexture | kCut},
  };
  parts_ = 0;
  for (const auto& s : kScenes)
    if (name == s.name) parts_ = s.parts;
  if (parts_ == 0 || width == 0 || height == 0) return false;
  width_ = width;
  height_ = height;
  frame_count_ = frame_count;
  // Room for a slow pan of up to one pixel per frame.
  tex_width_ = width + frame_count + 2;
  tex_height_ = height + frame_count / 3 + 2;
  if (parts_ & kTexture) {
    Texture(1, texture_a_);
    if (parts_ & kCut) Texture(2, texture_b_);
  }
  rgba_.resize(size_t{width} * height * 4);
  return true;
}

// Several octaves of value noise mapped through a natural-looking palette
// (foliage, stone, sky), with fine grain: smooth areas, edges and detail.
void SceneGenerator::Texture(uint32_t seed, std::vector<uint8_t>& rgba) const {
  rgba.resize(size_t{tex_width_} * tex_height_ * 4);
  const Rgb palette[2][3] = {{{60, 90, 40}, {150, 140, 110}, {200, 210, 230}},
                             {{120, 60, 40}, {210, 170, 90}, {90, 110, 160}}};
  const Rgb* pal = palette[seed & 1];
  for (uint32_t y = 0; y < tex_height_; ++y) {
    ValueNoise n64(y, 64, seed), n23(y, 23, seed + 7), n7(y, 7, seed + 13), n3(y, 3, seed + 19), n97(y, 97, seed + 31);
    for (uint32_t x = 0; x < tex_width_; ++x) {
      float n = 0.5f * n64.At(x) + 0.25f * n23.At(x) + 0.15f * n7.At(x) + 0.1f * n3.At(x);
      float m = n97.At(x);
      const Rgb& a = pal[0];
      const Rgb& b = n < 0.5f ? pal[1] : pal[2];
      float k = n < 0.5f ? n * 2 : (n - 0.5f) * 2;
      float shade = 0.55f + 0.9f * n * (0.6f + 0.4f * m);
      uint8_t* px = &rgba[(size_t{y} * tex_width_ + x) * 4];
      px[0] = ToByte((a.r + (b.r - a.r) * k) * shade);
      px[1] = ToByte((a.g + (b.g - a.g) * k) * shade);
      px[2] = ToByte((a.b + (b.b - a.b) * k) * shade);
      px[3] = 255;
    }
  }
}

void SceneGenerator::Render(uint32_t t, bool with_alpha, Picture& out) {
  const uint32_t w = width_, h = height_;
  const bool second_half = (parts_ & kCut) && t >= frame_count_ / 2;
  const float ft = static_cast<float>(t);
  uint8_t* buf = rgba_.data();
  // Background: panned texture, gradient, or flat grey.
  if (parts_ & kTexture) {
    const std::vector<uint8_t>& tex = second_half ? texture_b_ : texture_a_;
    uint32_t ox = (parts_ & kPan) ? t : 0, oy = (parts_ & kPan) ? t / 3 : 0;
    for (uint32_t y = 0; y < h; ++y)
      std::memcpy(buf + size_t{y} * w * 4, &tex[(size_t{y + oy} * tex_width_ + ox) * 4], size_t{w} * 4);
  } else if (parts_ & kGradient) {
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) {
        uint8_t* d = buf + (size_t{y} * w + x) * 4;
        float fx = static_cast<float>(x) / w, fy = static_cast<float>(y) / h;
        float phase = 0.5f + 0.5f * std::sin(ft * 0.05f);
        d[0] = ToByte(40 + 180 * fx * phase), d[1] = ToByte(60 + 150 * fy), d[2] = ToByte(200 - 120 * fx * fy);
        d[3] = 255;
      }
  } else {
    for (size_t i = 0; i < size_t{w} * h; ++i) buf[i * 4] = buf[i * 4 + 1] = buf[i * 4 + 2] = 96, buf[i * 4 + 3] = 255;
  }
  // A gradient sky strip over the texture.
  if ((parts_ & kGradient) && (parts_ & kTexture)) {
    // Each channel's blend is looked up: green and blue are the same on every
    // row, red once per row.
    uint8_t red[256], green[256], blue[256];
    for (int v = 0; v < 256; ++v) {
      uint8_t px[3] = {0, static_cast<uint8_t>(v), static_cast<uint8_t>(v)};
      Blend(px, {0, 120, 220}, 0.9f);
      green[v] = px[1], blue[v] = px[2];
    }
    for (uint32_t y = 0; y < h / 6; ++y) {
      const float r = 70.0f + 100.0f * y / (h / 6 + 1);
      for (int v = 0; v < 256; ++v) red[v] = ToByte(v + (r - v) * 0.9f);
      for (uint8_t *d = buf + size_t{y} * w * 4, *end = d + size_t{w} * 4; d < end; d += 4)
        d[0] = red[d[0]], d[1] = green[d[1]], d[2] = blue[d[2]];
    }
  }
  // Noise: a patch (or the whole picture) of fresh random grain each frame.
  if (parts_ & kNoise) {
    bool whole = parts_ == kNoise;
    uint32_t x0 = whole ? 0 : w * 5 / 8, y0 = whole ? 0 : h / 2, x1 = whole ? w : w * 7 / 8, y1 = whole ? h : h * 3 / 4;
    for (uint32_t y = y0; y < y1; ++y)
      for (uint32_t x = x0; x < x1; ++x) {
        uint32_t r = Hash(x, y, t * 977 + 5);
        uint8_t* d = buf + (size_t{y} * w + x) * 4;
        int g = 128 + static_cast<int>(r & 63) - 32;
        d[0] = ToByte(g + ((r >> 8) & 15)), d[1] = ToByte(g), d[2] = ToByte(g + ((r >> 12) & 15));
      }
  }
  // Shapes: a disc moving on a diagonal, a box that grows and shrinks, an ellipse drifting.
  if (parts_ & kShapes) {
    float s = static_cast<float>(w < h ? w : h);
    float cx = w * (0.2f + 0.6f * (0.5f + 0.5f * std::sin(ft * 0.07f))), cy = h * (0.3f + 0.002f * t);
    float radius = s * 0.12f;
    float box = s * (0.08f + 0.06f * (0.5f + 0.5f * std::sin(ft * 0.11f)));
    float bx = w * 0.7f, by = h * 0.35f;
    float ex = w * 0.3f + ft * 1.5f, ey = h * 0.7f;
    float ex_now = std::fmod(ex, w + s * 0.3f);
    float erx = s * 0.15f, ery = s * 0.07f;
    // Each shape is drawn over its bounding box only, one after the other.
    DrawShape(buf, w, h, cx - radius, cy - radius, cx + radius, cy + radius, [&](float px, float py) {
      return std::sqrt((px - cx) * (px - cx) + (py - cy) * (py - cy)) - radius;
    }, {230, 60, 40});
    DrawShape(buf, w, h, bx - box, by - box, bx + box, by + box, [&](float px, float py) {
      return std::fmax(std::fabs(px - bx), std::fabs(py - by)) - box;
    }, {40, 70, 200});
    DrawShape(buf, w, h, ex_now - erx, ey - ery, ex_now + erx, ey + ery, [&](float px, float py) {
      float ux = (px - ex_now) / erx, uy = (py - ey) / ery;
      return (std::sqrt(ux * ux + uy * uy) - 1) * s * 0.07f;
    }, {250, 220, 60});
  }
  // Text: a banner with lines of pseudo-glyphs scrolling left.
  if (parts_ & kText) {
    uint32_t cell = h >= 200 ? 8 : 4;
    uint32_t top = parts_ == kText ? cell : h * 13 / 16;
    uint32_t bottom = parts_ == kText ? h - cell : h - 2;
    for (uint32_t y = top; y < bottom && y < h; ++y) {
      uint32_t line = (y - top) / (cell * 2), gy = (y - top) % (cell * 2);
      for (uint32_t x = 0; x < w; ++x) {
        uint8_t* d = buf + (size_t{y} * w + x) * 4;
        d[0] = d[1] = d[2] = 245;
        if (gy >= cell + cell / 2) continue;
        uint32_t sx = x + 2 * t;
        uint32_t glyph = sx / cell, gx = sx % cell;
        uint32_t bits = Hash(glyph, line, 99);
        if (bits % 7 == 0) continue;  // a space between words
        uint32_t col = gx * 3 / cell, row = gy * 5 / (cell + cell / 2);
        if (gx == cell - 1 || ((bits >> (row * 3 + col)) & 1) == 0) continue;
        d[0] = d[1] = d[2] = 20;
      }
    }
  }
  ResizePicture(out, w, h, with_alpha);
  if (with_alpha) {
    // A soft window that drifts across the picture.
    float cx = w * (0.3f + 0.4f * (0.5f + 0.5f * std::sin(ft * 0.05f))), cy = h * 0.5f;
    float r = (w < h ? w : h) * 0.35f;
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) {
        float dd = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy)) - r;
        buf[(size_t{y} * w + x) * 4 + 3] = ToByte(255 * (dd < -8 ? 1 : dd > 8 ? 0 : (8 - dd) / 16));
      }
  }
  ConvertRgbaToPicture(buf, out);
}

}  // namespace dova
