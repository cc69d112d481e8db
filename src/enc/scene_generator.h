// Built-in deterministic test scenes, so tests and demos need no files:
// moving and scaled shapes over a photographic-looking texture, gradients,
// text, noise, a scene cut and a slow pan.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "enc/picture.h"

namespace dova {

class SceneGenerator {
 public:
  // False for an unknown scene name. frame_count places the scene cut.
  bool Init(const std::string& name, uint32_t width, uint32_t height, uint32_t frame_count);
  // Renders frame t (from 0) into out (sized here); with_alpha adds an alpha
  // plane (a soft moving window).
  void Render(uint32_t t, bool with_alpha, Picture& out);

  // The names Init accepts, separated by spaces.
  static const char* Names();

 private:
  void Texture(uint32_t seed, std::vector<uint8_t>& rgba) const;

  enum Part : uint32_t {
    kTexture = 1, kShapes = 2, kText = 4, kNoise = 8, kGradient = 16, kCut = 32, kPan = 64
  };
  uint32_t parts_ = 0;
  uint32_t width_ = 0, height_ = 0, frame_count_ = 0;
  uint32_t tex_width_ = 0, tex_height_ = 0;
  std::vector<uint8_t> texture_a_, texture_b_;  // RGBA (opaque), tex_width_ x tex_height_
  std::vector<uint8_t> rgba_;
};

}  // namespace dova
