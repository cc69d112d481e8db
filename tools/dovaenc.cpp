// dovaenc: pictures (Y4M, a PNG sequence or a built-in test scene) to a .dov movie.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "enc/container_writer.h"
#include "enc/png_reader.h"
#include "enc/scene_generator.h"
#include "enc/video_encoder.h"
#include "enc/y4m_reader.h"

namespace {

const char kHelp[] =
    "usage: dovaenc [options] INPUT OUT.dov\n"
    "       dovaenc [options] --generate SCENE OUT.dov\n"
    "\n"
    "INPUT is a .y4m file (4:2:0 or mono; '-' reads standard input) or a PNG\n"
    "sequence pattern such as frames/%%05d.png (RGB or RGBA; numbering from 0 or 1).\n"
    "\n"
    "  --generate SCENE   built-in test scene: %s\n"
    "  --size WxH         size of a generated scene (default 320x240)\n"
    "  --frames N         frames to encode (generated scenes: default 60; inputs: all)\n"
    "  --quality Q        constant quality 0..100 (default 60; higher is better)\n"
    "  --bitrate B        bits per second held over every second (suffix k or M)\n"
    "  --rate N[/D]       frame rate (default: from the Y4M header, else 30)\n"
    "  --keyint N         a key frame at least every N frames (default 150; 0: first only)\n"
    "  --no-scene-cuts    no extra key frames at scene cuts\n"
    "  --revision R       bitstream revision f, g, h or i (default i)\n"
    "  --alpha            code an alpha plane (from RGBA pictures; generated scenes draw one)\n"
    "  --gray             grayscale movie: luma only\n"
    "  --scale-mode M     default display scaling mode 0..6 in the header\n"
    "  --stress SEED      random valid coding choices that exercise every block type and form\n"
    "  --quiet            no progress line\n"
    "  --help             this text\n";

bool ParseUnsigned(const char* text, uint32_t& out) {
  char* end = nullptr;
  unsigned long v = std::strtoul(text, &end, 10);
  if (end == text || *end != '\0' || v > 0xFFFFFFFFul) return false;
  out = static_cast<uint32_t>(v);
  return true;
}

bool ParseBitrate(const char* text, uint32_t& out) {
  char* end = nullptr;
  double v = std::strtod(text, &end);
  if (end == text) return false;
  if (*end == 'k' || *end == 'K') v *= 1e3, ++end;
  else if (*end == 'M' || *end == 'm') v *= 1e6, ++end;
  if (*end != '\0' || v < 1000 || v > 4e9) return false;
  out = static_cast<uint32_t>(v);
  return true;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "dovaenc: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  dova::EncoderSettings settings;
  std::string scene, input, output;
  uint32_t width = 320, height = 240, frame_limit = 0;
  bool rate_given = false, quiet = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* v = nullptr;
    if (a == "--help" || a == "-h") {
      std::printf(kHelp, dova::SceneGenerator::Names());
      return 0;
    } else if (a == "--generate") {
      if (!(v = value())) return Fail("--generate needs a scene name");
      scene = v;
    } else if (a == "--size") {
      if (!(v = value()) || std::sscanf(v, "%ux%u", &width, &height) != 2 || width == 0 || height == 0 ||
          width > 16384 || height > 16384)
        return Fail("--size needs WxH");
    } else if (a == "--frames") {
      if (!(v = value()) || !ParseUnsigned(v, frame_limit) || frame_limit == 0) return Fail("--frames needs N > 0");
    } else if (a == "--quality") {
      char* end = nullptr;
      if (!(v = value())) return Fail("--quality needs a value");
      settings.quality = std::strtof(v, &end);
      if (*end || settings.quality < 0 || settings.quality > 100) return Fail("--quality needs 0..100");
    } else if (a == "--bitrate") {
      if (!(v = value()) || !ParseBitrate(v, settings.bitrate)) return Fail("--bitrate needs bits per second");
    } else if (a == "--rate") {
      if (!(v = value()) || !(dova::ParseRatio(v, '/', settings.rate_numerator, settings.rate_denominator) ||
                              dova::ParseRatio(v, ':', settings.rate_numerator, settings.rate_denominator)))
        return Fail("--rate needs N or N/D");
      rate_given = true;
    } else if (a == "--keyint") {
      if (!(v = value()) || !ParseUnsigned(v, settings.keyint)) return Fail("--keyint needs N");
    } else if (a == "--no-scene-cuts") {
      settings.scene_cuts = false;
    } else if (a == "--revision") {
      if (!(v = value()) || std::strlen(v) != 1 || v[0] < 'f' || v[0] > 'i') return Fail("--revision needs f, g, h or i");
      settings.revision = v[0];
    } else if (a == "--alpha") {
      settings.alpha = true;
    } else if (a == "--gray") {
      settings.gray = true;
    } else if (a == "--scale-mode") {
      if (!(v = value()) || !ParseUnsigned(v, settings.scale_mode) || settings.scale_mode > 6)
        return Fail("--scale-mode needs 0..6");
    } else if (a == "--stress") {
      if (!(v = value()) || !ParseUnsigned(v, settings.stress_seed)) return Fail("--stress needs a seed");
      settings.stress = true;
    } else if (a == "--quiet") {
      quiet = true;
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      return Fail("unknown option " + a + " (see --help)");
    } else if (input.empty() && scene.empty()) {
      input = a;
    } else if (output.empty()) {
      output = a;
    } else {
      return Fail("too many arguments (see --help)");
    }
  }
  if (!scene.empty() && !input.empty() && output.empty()) std::swap(input, output);
  if (output.empty() || (scene.empty() == input.empty())) return Fail("need INPUT (or --generate SCENE) and OUT.dov");

  // Sources.
  dova::SceneGenerator generator;
  dova::Y4mReader y4m;
  dova::PngSequenceReader png;
  enum { kScene, kY4m, kPng } kind = kScene;
  if (!scene.empty()) {
    if (frame_limit == 0) frame_limit = 60;
    if (!generator.Init(scene, width, height, frame_limit))
      return Fail("unknown scene " + scene + " (scenes: " + dova::SceneGenerator::Names() + ")");
  } else if (dova::IsPngPattern(input)) {
    kind = kPng;
    if (!png.Open(input, settings.alpha)) return Fail(png.error());
    width = png.width();
    height = png.height();
  } else {
    kind = kY4m;
    if (!y4m.Open(input)) return Fail(y4m.error());
    width = y4m.width();
    height = y4m.height();
    if (!rate_given) {
      settings.rate_numerator = y4m.rate_numerator();
      settings.rate_denominator = y4m.rate_denominator();
    }
  }
  dova::VideoEncoder encoder;
  if (!encoder.Open(settings, width, height)) return Fail("these settings cannot be coded");
  dova::ContainerWriter writer(settings.revision, width, height, settings.rate_numerator, settings.rate_denominator,
                               encoder.video_flags(), {});

  dova::Picture picture;
  std::vector<uint8_t> video;
  const auto start = std::chrono::steady_clock::now();
  auto last_report = start;
  double encode_seconds = 0;  // the encoder alone, without reading or generating pictures
  double fps_rate = double(settings.rate_numerator) / settings.rate_denominator;
  for (uint32_t n = 0; frame_limit == 0 || n < frame_limit; ++n) {
    bool ok;
    std::string error;
    if (kind == kScene) {
      generator.Render(n, settings.alpha, picture);
      ok = true;
    } else if (kind == kPng) {
      ok = png.ReadFrame(picture);
      error = png.error();
    } else {
      ok = y4m.ReadFrame(picture);
      error = y4m.error();
    }
    if (!ok) {
      if (!error.empty()) return Fail(error);
      break;
    }
    bool key;
    auto before = std::chrono::steady_clock::now();
    encoder.EncodeFrame(picture, video, key);
    encode_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    writer.AddFrame({}, video, key);
    auto now = std::chrono::steady_clock::now();
    if (!quiet && std::chrono::duration<double>(now - last_report).count() >= 0.5) {
      last_report = now;
      double seconds = std::chrono::duration<double>(now - start).count();
      const dova::EncodeStats& s = encoder.stats();
      std::fprintf(stderr, "\rframe %u  %.1f fps  %.0f kbit/s   ", s.frames, s.frames / seconds,
                   s.bytes * 8.0 * fps_rate / s.frames / 1000.0);
    }
  }
  const dova::EncodeStats& s = encoder.stats();
  if (s.frames == 0) return Fail("no pictures in the input");
  if (!writer.WriteFile(output)) return Fail("cannot write " + output + ": " + std::strerror(errno));
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!quiet) std::fprintf(stderr, "\r%60s\r", "");
  std::printf("%s: %u frames %ux%u, %.2f s of movie\n", output.c_str(), s.frames, width, height, s.frames / fps_rate);
  std::printf("bitrate: %.1f kbit/s (%llu bytes), largest frame %u bytes, key frames %u\n",
              s.bytes * 8.0 * fps_rate / s.frames / 1000.0, static_cast<unsigned long long>(s.bytes),
              s.largest_frame, s.key_frames);
  if (settings.gray)
    std::printf("PSNR: Y %.2f dB\n", s.Psnr(0));
  else
    std::printf("PSNR: Y %.2f  U %.2f  V %.2f dB\n", s.Psnr(0), s.Psnr(1), s.Psnr(2));
  if (settings.alpha && s.samples[3]) std::printf("PSNR alpha: %.2f dB\n", s.Psnr(3));
  static const char* kNames[10] = {"copy", "scaled", "motion", "run", "residue", "intra", "fill", "inter", "pattern", "raw"};
  uint64_t total = 0;
  for (uint64_t c : s.planes.blocks) total += c;
  std::printf("blocks:");
  for (int t = 0; t < 16; ++t)
    if (s.planes.blocks[t])
      std::printf(" %s %.1f%%", t < 10 ? kNames[t] : "keep", 100.0 * s.planes.blocks[t] / total);
  std::printf("\nencoding: %.1f frames per second (encoder alone %.1f)\n", s.frames / seconds,
              s.frames / encode_seconds);
  return 0;
}
