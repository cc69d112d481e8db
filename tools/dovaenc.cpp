// dovaenc: pictures (Y4M, a PNG sequence or a built-in test scene) to a .dov movie.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "common/cpu_options.h"
#include "core/container.h"
#include "enc/audio_packet_plan.h"
#include "enc/audio_sound_file.h"
#include "enc/audio_track_encoder.h"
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
    "  --rate-window S    hold --bitrate over every S seconds instead (default 1);\n"
    "                     longer windows let hard scenes borrow from easy ones\n"
    "  --one-pass         no first pass for a --rate-window above 1 (the first pass plans\n"
    "                     every frame's quality; standard input always has one pass)\n"
    "  --rate N[/D]       frame rate (default: from the Y4M header, else 30)\n"
    "  --keyint N         a key frame at least every N frames (default 150; 0: first only)\n"
    "  --no-scene-cuts    no extra key frames at scene cuts\n"
    "  --revision R       bitstream revision f, g, h or i (default i)\n"
    "  --alpha            code an alpha plane (from RGBA pictures; generated scenes draw one)\n"
    "  --gray             grayscale movie: luma only\n"
    "  --scale-mode M     default display scaling mode 0..6 in the header\n"
    "  --fast             quicker coding (predicted motion vectors only, fewer trials),\n"
    "                     somewhat larger files at the same quality\n"
    "  --stress SEED      random valid coding choices that exercise every block type and form\n"
    "  --audio FILE[:id=N][:variant=dct|dft][:bits=8|16][:bitrate=B]\n"
    "                     a sound track from a WAV, FLAC or Ogg file (repeatable, one track\n"
    "                     each; the file's rate is kept, more than two channels are mixed down)\n"
    "  --audio-bitrate B  bits per second of the sound tracks (default 128k)\n"
    "  --quiet            no progress line\n"
    "  --cpu-mask N       vector tiers to use (1 SSE2, 2 AVX2, 4 SSSE3; 0 = plain routines only;\n"
    "                     the output is the same); --no-simd is --cpu-mask 0\n"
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

// One --audio option: a sound file and how its track is coded.
struct AudioRequest {
  std::string path;
  dova::AudioTrackOptions options;
  bool bitrate_given = false;
};

// Parses FILE[:id=N][:variant=dct|dft][:bits=8|16][:bitrate=B].
bool ParseAudioRequest(const std::string& text, AudioRequest& request) {
  size_t colon = text.find(":id=");
  for (const char* key : {":variant=", ":bits=", ":bitrate="}) colon = std::min(colon, text.find(key));
  request.path = text.substr(0, colon);
  while (colon != std::string::npos && colon < text.size()) {
    size_t next = text.find(':', colon + 1);
    std::string item = text.substr(colon + 1, next == std::string::npos ? std::string::npos : next - colon - 1);
    size_t eq = item.find('=');
    if (eq == std::string::npos) return false;
    std::string key = item.substr(0, eq), value = item.substr(eq + 1);
    if (key == "id") {
      if (!ParseUnsigned(value.c_str(), request.options.id)) return false;
    } else if (key == "variant" && (value == "dct" || value == "dft")) {
      request.options.variant = value == "dct" ? dova::AudioVariant::kDct : dova::AudioVariant::kDft;
    } else if (key == "bits" && (value == "8" || value == "16")) {
      request.options.sixteen_bit = value == "16";
    } else if (key == "bitrate") {
      if (!ParseBitrate(value.c_str(), request.options.bitrate)) return false;
      request.bitrate_given = true;
    } else {
      return false;
    }
    colon = next;
  }
  return !request.path.empty();
}

// Parses WxH with both sizes from 1 to the movie size limit.
bool ParseSize(const std::string& text, uint32_t& width, uint32_t& height) {
  size_t x = text.find('x');
  return x != std::string::npos && ParseUnsigned(text.substr(0, x).c_str(), width) &&
         ParseUnsigned(text.substr(x + 1).c_str(), height) && width > 0 && height > 0 &&
         width <= dova::kMaxMovieDimension && height <= dova::kMaxMovieDimension;
}

// True when both paths name the same existing file (also through links).
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (a == b) return true;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "dovaenc: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (!dova::tool::TakeCpuOptions(&argc, argv, "dovaenc")) return 2;
  dova::EncoderSettings settings;
  std::string scene, input, output;
  uint32_t width = 320, height = 240, frame_limit = 0;
  bool rate_given = false, quiet = false, one_pass = false;
  std::vector<AudioRequest> audio;
  uint32_t audio_bitrate = 128000;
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
      if (!(v = value()) || !ParseSize(v, width, height))
        return Fail("--size needs WxH, each from 1 to " + std::to_string(dova::kMaxMovieDimension));
    } else if (a == "--frames") {
      if (!(v = value()) || !ParseUnsigned(v, frame_limit) || frame_limit == 0) return Fail("--frames needs N > 0");
    } else if (a == "--quality") {
      char* end = nullptr;
      if (!(v = value())) return Fail("--quality needs a value");
      settings.quality = std::strtof(v, &end);
      if (*end || settings.quality < 0 || settings.quality > 100) return Fail("--quality needs 0..100");
    } else if (a == "--bitrate") {
      if (!(v = value()) || !ParseBitrate(v, settings.bitrate)) return Fail("--bitrate needs bits per second");
    } else if (a == "--rate-window") {
      char* end = nullptr;
      if (!(v = value()) || (settings.rate_window = std::strtod(v, &end), *end != '\0') ||
          !(settings.rate_window > 0 && settings.rate_window <= 3600))
        return Fail("--rate-window needs seconds, up to 3600");
    } else if (a == "--rate") {
      if (!(v = value()) || !(dova::ParseRatio(v, '/', settings.rate_numerator, settings.rate_denominator) ||
                              dova::ParseRatio(v, ':', settings.rate_numerator, settings.rate_denominator)))
        return Fail("--rate needs N or N/D");
      if (!dova::FrameRateAccepted(settings.rate_numerator, settings.rate_denominator))
        return Fail(std::string("--rate ") + v + " is out of range (up to " + std::to_string(dova::kMaxRoundedRate) +
                    " frames per second, at least one a minute)");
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
    } else if (a == "--audio") {
      AudioRequest request;
      if (!(v = value()) || !ParseAudioRequest(v, request)) return Fail("--audio needs FILE[:id=N][:variant=dct|dft][:bits=8|16][:bitrate=B]");
      audio.push_back(request);
    } else if (a == "--audio-bitrate") {
      if (!(v = value()) || !ParseBitrate(v, audio_bitrate)) return Fail("--audio-bitrate needs bits per second");
    } else if (a == "--quiet") {
      quiet = true;
    } else if (a == "--fast") {
      settings.fast = true;
    } else if (a == "--one-pass") {
      one_pass = true;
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
  // The output must not overwrite what is read.
  if (output == "-") return Fail("the output must be a file");
  if (!input.empty() && input != "-" && SameFile(input, output))
    return Fail("the output " + output + " is the input; choose another name");
  for (const AudioRequest& request : audio)
    if (SameFile(request.path, output))
      return Fail("the output " + output + " is the sound file " + request.path + "; choose another name");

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
    for (uint32_t n = png.first_number(); access(png.PathOf(n).c_str(), F_OK) == 0; ++n)
      if (SameFile(png.PathOf(n), output))
        return Fail("the output " + output + " is one of the input pictures; choose another name");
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
  // Sound files are read first, so a bad one fails before the long part.
  std::vector<dova::SoundClip> clips(audio.size());
  for (size_t t = 0; t < audio.size(); ++t) {
    std::string error;
    if (!dova::ReadSoundFile(audio[t].path, &clips[t], &error)) return Fail(audio[t].path + ": " + error);
    if (clips[t].sample_rate > 0xFFFF)
      return Fail(audio[t].path + ": " + std::to_string(clips[t].sample_rate) + " Hz is above the 65535 Hz a track holds");
    if (!audio[t].bitrate_given) audio[t].options.bitrate = audio_bitrate;
  }

  // The pictures are coded first; the sound is cut to the picture's length,
  // which a stream input only tells at its end.
  std::vector<std::vector<uint8_t>> videos;
  std::vector<bool> keys;
  dova::Picture picture;
  std::vector<uint8_t> video;
  const auto start = std::chrono::steady_clock::now();
  auto last_report = start;
  double encode_seconds = 0;  // the encoder alone, without reading or generating pictures
  double fps_rate = double(settings.rate_numerator) / settings.rate_denominator;
  // Reads picture n into `picture`: 1, or 0 at the end, or -1 with error set.
  auto read = [&](uint32_t n, std::string& error) {
    if (frame_limit != 0 && n >= frame_limit) return 0;
    if (kind == kScene) {
      generator.Render(n, settings.alpha, picture);
      return 1;
    }
    bool ok = kind == kPng ? png.ReadFrame(picture) : y4m.ReadFrame(picture);
    error = kind == kPng ? png.error() : y4m.error();
    return ok ? 1 : error.empty() ? 0 : -1;
  };
  auto progress = [&](const char* pass, const dova::EncodeStats& s) {
    auto now = std::chrono::steady_clock::now();
    if (quiet || std::chrono::duration<double>(now - last_report).count() < 0.5) return;
    last_report = now;
    double seconds = std::chrono::duration<double>(now - start).count();
    std::fprintf(stderr, "\r%sframe %u  %.1f fps  %.0f kbit/s   ", pass, s.frames, s.frames / seconds,
                 s.bytes * 8.0 * fps_rate / s.frames / 1000.0);
  };
  // Codes every picture of the input with `coder`, handing each frame's data
  // to `keep`; false (with the message printed) when the input fails.
  auto code_all = [&](dova::VideoEncoder& coder, const char* pass, auto&& keep) {
    for (uint32_t n = 0;; ++n) {
      std::string error;
      int got = read(n, error);
      if (got < 0) {
        Fail(error);
        return false;
      }
      if (got == 0) return true;
      bool key;
      auto before = std::chrono::steady_clock::now();
      coder.EncodeFrame(picture, video, key);
      encode_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
      keep(key);
      progress(pass, coder.stats());
    }
  };
  // Under a bit rate held over windows longer than a second, a first pass at
  // constant quality measures every frame, so that the frames' qualities can
  // be planned against the windows (an input that can be read twice only):
  // steering by the sizes as they come spends a long window like a short one.
  if (settings.bitrate && settings.rate_window > 1 && !settings.stress && !one_pass && input != "-") {
    dova::EncoderSettings first = settings;
    first.bitrate = 0;
    dova::VideoEncoder measure;
    measure.Open(first, width, height);
    std::vector<uint32_t> sizes;
    if (!code_all(measure, "pass 1: ", [&](bool) { sizes.push_back(static_cast<uint32_t>(video.size())); }))
      return 1;
    encoder.PlanRate(sizes, first.quality);
    bool reopened = kind == kScene || (kind == kPng ? png.Open(input, settings.alpha) : y4m.Open(input));
    if (!reopened) return Fail(kind == kPng ? png.error() : y4m.error());
  }
  if (!code_all(encoder, "", [&](bool key) {
        videos.push_back(video);
        keys.push_back(key);
      }))
    return 1;
  const dova::EncodeStats& s = encoder.stats();
  if (s.frames == 0) return Fail("no pictures in the input");
  std::vector<dova::EncodedTrack> tracks(audio.size());
  std::vector<dova::TrackDescription> descriptions;
  for (size_t t = 0; t < audio.size(); ++t) {
    if (dova::MovieSoundFrames(clips[t].sample_rate, settings.rate_numerator, settings.rate_denominator, s.frames) == 0)
      return Fail(audio[t].path + ": at " + std::to_string(clips[t].sample_rate) +
                  " Hz the movie lasts less than one sound sample; the track cannot be coded");
    if (!dova::EncodeTrack(clips[t], audio[t].options, settings.rate_numerator, settings.rate_denominator, s.frames,
                           &tracks[t]))
      return Fail(audio[t].path + ": the sound cannot be coded (it needs 1 or 2 channels at 1 to 65535 Hz)");
    descriptions.push_back(tracks[t].description);
  }
  dova::ContainerWriter writer(settings.revision, width, height, settings.rate_numerator, settings.rate_denominator,
                               encoder.video_flags(), descriptions);
  for (uint32_t n = 0; n < s.frames; ++n) {
    std::vector<dova::AudioPacket> packets;
    for (const dova::EncodedTrack& track : tracks) packets.push_back(track.packets[n]);
    writer.AddFrame(packets, videos[n], keys[n]);
  }
  std::string write_error;
  if (!writer.WriteFile(output, &write_error)) return Fail("cannot write " + output + ": " + write_error);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!quiet) std::fprintf(stderr, "\r%60s\r", "");
  std::printf("%s: %u frames %ux%u, %.2f s of movie\n", output.c_str(), s.frames, width, height, s.frames / fps_rate);
  std::printf("bitrate: %.1f kbit/s (%llu bytes), largest frame %u bytes, key frames %u\n",
              s.bytes * 8.0 * fps_rate / s.frames / 1000.0, static_cast<unsigned long long>(s.bytes),
              s.largest_frame, s.key_frames);
  if (s.quality_topped)
    std::printf("note: %u frames stayed below the bit rate at the top of the quality scale\n",
                s.quality_topped);
  if (settings.gray)
    std::printf("PSNR: Y %.2f dB\n", s.Psnr(0));
  else
    std::printf("PSNR: Y %.2f  U %.2f  V %.2f dB\n", s.Psnr(0), s.Psnr(1), s.Psnr(2));
  if (settings.alpha && s.samples[3]) std::printf("PSNR alpha: %.2f dB\n", s.Psnr(3));
  for (size_t t = 0; t < tracks.size(); ++t)
    std::printf("sound track %u: %u Hz, %u channel(s), %.1f kbit/s\n", tracks[t].description.id,
                clips[t].sample_rate, clips[t].channels, tracks[t].bitstream_bytes * 8.0 * fps_rate / s.frames / 1000.0);
  uint64_t total = 0;
  for (uint64_t c : s.planes.blocks) total += c;
  std::printf("blocks:");
  for (int t = 0; t < 16; ++t)
    if (s.planes.blocks[t])
      std::printf(" %s %.1f%%", t < dova::kBlockTypeCount ? dova::kBlockTypeNames[t] : "keep",
                  100.0 * s.planes.blocks[t] / total);
  std::printf("\nencoding: %.1f frames per second (encoder alone %.1f)\n", s.frames / seconds,
              s.frames / encode_seconds);
  return 0;
}
