// Builds the player's end card at build time: a 224 x 252 picture with the
// product name, coded as a one-frame 10 fps movie without sound and written
// as a C++ byte array.
#include <cstdio>
#include <vector>

#include "enc/container_writer.h"
#include "enc/rgb_to_yuv.h"
#include "enc/video_encoder.h"

namespace {

constexpr int kWidth = 224, kHeight = 252;

// 5 x 7 glyphs of the product name, one row per byte (bit 4 leftmost).
struct Glyph {
  char c;
  uint8_t rows[7];
};
const Glyph kGlyphs[] = {
    {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}}, {'o', {0x00, 0x00, 0x0E, 0x11, 0x11, 0x11, 0x0E}},
    {'v', {0x00, 0x00, 0x11, 0x11, 0x11, 0x0A, 0x04}}, {'a', {0x00, 0x00, 0x0E, 0x01, 0x0F, 0x11, 0x0F}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}}, {'l', {0x0C, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'y', {0x00, 0x11, 0x11, 0x0F, 0x01, 0x11, 0x0E}},
};

struct Canvas {
  // Starts with every byte 255. Set writes only the three colour bytes, so alpha stays 255
  // throughout.
  std::vector<uint8_t> rgba = std::vector<uint8_t>(size_t{kWidth} * kHeight * 4, 255);
  void Set(int x, int y, uint8_t r, uint8_t g, uint8_t b) {
    // Points outside the canvas are dropped, so shapes near the edges need no clipping.
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
    uint8_t* p = &rgba[(size_t{static_cast<size_t>(y)} * kWidth + static_cast<size_t>(x)) * 4];
    p[0] = r, p[1] = g, p[2] = b;
  }
};

// Each character advances 6 columns (5 glyph columns and a gap), each column scale pixels wide. A
// character without a glyph leaves a blank cell.
void DrawText(Canvas& c, const char* text, int left, int top, int scale) {
  for (int i = 0; text[i]; ++i)
    for (const Glyph& g : kGlyphs)
      if (g.c == text[i])
        for (int row = 0; row < 7; ++row)
          for (int col = 0; col < 5; ++col)
            if (g.rows[row] & (0x10 >> col))
              for (int dy = 0; dy < scale; ++dy)
                for (int dx = 0; dx < scale; ++dx)
                  c.Set(left + (i * 6 + col) * scale + dx, top + row * scale + dy, 255, 214, 64);
}

void DrawScene(Canvas& c) {
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) c.Set(x, y, 8, static_cast<uint8_t>(16 + y / 8), static_cast<uint8_t>(48 + y / 3));
  // A round "play" sign above the name.
  const int cx = kWidth / 2, cy = 92, radius = 52;
  for (int y = cy - radius; y <= cy + radius; ++y)
    for (int x = cx - radius; x <= cx + radius; ++x) {
      // A pixel is on the ring when its squared distance from the centre lies between (radius -
      // 6)^2 and radius^2, a band 6 pixels wide.
      int d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
      if (d2 <= radius * radius && d2 >= (radius - 6) * (radius - 6)) c.Set(x, y, 230, 230, 240);
      // A right-pointing triangle. tx runs 0..40 from its left edge, and |ty| may reach 24 * (40 -
      // tx) / 40, so it is 48 pixels tall at the left and narrows to a tip at cx + 24.
      int tx = x - (cx - 16), ty = y - cy;
      if (tx >= 0 && tx <= 40 && ty * 40 <= 24 * (40 - tx) && -ty * 40 <= 24 * (40 - tx)) c.Set(x, y, 255, 214, 64);
    }
  // Eight characters of 6 * 4 = 24 pixels are 192 wide, minus the last 4-pixel gap, 188. (224 -
  // 192 + 4) / 2 = 18 leaves 18 pixels on each side.
  DrawText(c, "DovaPlay", (kWidth - 8 * 6 * 4 + 4) / 2, 176, 4);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_end_card OUT.cpp\n");
    return 2;
  }
  Canvas canvas;
  DrawScene(canvas);
  dova::Picture picture;
  dova::ResizePicture(picture, kWidth, kHeight, false);
  dova::ConvertRgbaToPicture(canvas.rgba.data(), picture);
  dova::EncoderSettings settings;
  settings.quality = 85;
  settings.rate_numerator = 10;
  dova::VideoEncoder encoder;
  if (!encoder.Open(settings, kWidth, kHeight)) return 1;
  std::vector<uint8_t> video;
  bool key = false;
  // key receives whether the encoder made a key frame, and that flag is passed on to AddFrame.
  encoder.EncodeFrame(picture, video, key);
  dova::ContainerWriter writer('i', kWidth, kHeight, 10, 1, encoder.video_flags(), {});
  writer.AddFrame({}, video, key);
  std::vector<uint8_t> movie = writer.Finish();

  FILE* out = std::fopen(argv[1], "w");
  if (!out) return 1;
  std::fprintf(out, "// Made by make_end_card at build time.\n#include \"player/end_card.h\"\n\n");
  std::fprintf(out, "namespace dova {\n\nconst uint8_t kEndCardMovie[] = {");
  // One decimal value per byte, with a new line every 24 bytes. The comma after the last value is
  // allowed in a C++ array initializer.
  for (size_t i = 0; i < movie.size(); ++i) std::fprintf(out, "%s%u,", i % 24 ? "" : "\n", movie[i]);
  std::fprintf(out, "\n};\nconst size_t kEndCardMovieSize = %zu;\n\n}  // namespace dova\n", movie.size());
  // A failing fclose, which can come from flushing buffered output, gives exit code 1 rather than
  // success.
  return std::fclose(out) == 0 ? 0 : 1;
}
