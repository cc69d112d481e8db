// dovaenc: pictures (Y4M, a PNG sequence or a built-in test scene) to a .dov movie.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/cpu_options.h"
#include "core/container.h"
#include "enc/encode_movie.h"
#include "enc/scene_generator.h"
#include "enc/y4m_reader.h"
#include "format/block_types.h"

namespace {

// PrintHelp prints this before the option table.
const char kUsage[] =
    "usage: dovaenc [options] INPUT OUT.dov\n"
    "       dovaenc [options] --generate SCENE OUT.dov\n"
    "\n"
    "INPUT is a .y4m file (4:2:0 or mono; '-' reads standard input) or a PNG\n"
    "sequence pattern such as frames/%05d.png (RGB or RGBA; numbering from 0 or 1).\n"
    "\n";

// Accepts only a whole decimal string that fits 32 bits. On failure, out keeps its old value.
bool ParseUnsigned(const char* text, uint32_t& out) {
  char* end = nullptr;
  unsigned long v = std::strtoul(text, &end, 10);
  if (end == text || *end != '\0' || v > 0xFFFFFFFFul) return false;
  out = static_cast<uint32_t>(v);
  return true;
}

// One optional k or M suffix scales the number, and the result is truncated to whole bits per
// second. For example, "128k" gives 128000 and "1.5M" gives 1500000. "999" fails the lower bound
// of 1000.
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

// Parses FILE[:id=N][:variant=dct|dft][:bits=8|16][:bitrate=B].
bool ParseAudioRequest(const std::string& text, dova::SoundRequest& request) {
  // The path ends at the earliest of the four known keys. So "a.wav:bits=8:id=2" cuts at ":bits"
  // and gives path "a.wav", while a colon not followed by a key stays in the path.
  size_t colon = text.find(":id=");
  for (const char* key : {":variant=", ":bits=", ":bitrate="}) colon = std::min(colon, text.find(key));
  request.path = text.substr(0, colon);
  // Each item runs to the next colon, so a value cannot contain ':'. An item without '=' rejects
  // the whole request.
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
      // Records that this track set its own bit rate.
      request.bitrate_given = true;
    } else {
      return false;
    }
    colon = next;
  }
  // Fails on an empty path, for example ":id=1".
  return !request.path.empty();
}

// Parses WxH with both sizes from 1 to the movie size limit.
bool ParseSize(const std::string& text, uint32_t& width, uint32_t& height) {
  // Splits at the first 'x'. So "320x240" gives 320 and 240, and "0x10" fails because the width is
  // 0.
  size_t x = text.find('x');
  return x != std::string::npos && ParseUnsigned(text.substr(0, x).c_str(), width) &&
         ParseUnsigned(text.substr(x + 1).c_str(), height) && width > 0 && height > 0 &&
         width <= dova::kMaxMovieDimension && height <= dova::kMaxMovieDimension;
}

// What the command line asks for.
struct Request {
  dova::EncodeMovieOptions movie;
  bool quiet = false;
  bool help = false;
};

// One option: its name, the name of its value (null for a switch), its help
// lines, and what it does with the value (null when the value is missing);
// the error text when the value is wrong, else empty.
struct Option {
  const char* name;
  const char* value;
  std::string help;
  // Receives the next argument, or null when the option takes no value or none is left. It returns
  // the error text, or an empty string.
  std::function<std::string(const char*)> apply;
};

// Every option, in the order of --help.
std::vector<Option> Options(Request& r) {
  // Every lambda below holds references into r, so the returned table is usable only while that
  // Request lives.
  dova::EncoderSettings& s = r.movie.settings;
  // Builds the apply function of a switch: it ignores its argument and sets target to true.
  auto flag = [](bool& target) {
    return [&target](const char*) {
      target = true;
      return std::string();
    };
  };
  return {
      {"--generate", "SCENE", std::string("built-in test scene: ") + dova::SceneGenerator::Names(),
       [&r](const char* v) {
         if (!v) return std::string("--generate needs a scene name");
         r.movie.scene = v;
         return std::string();
       }},
      {"--size", "WxH", "size of a generated scene (default 320x240)",
       [&r](const char* v) {
         if (!v || !ParseSize(v, r.movie.width, r.movie.height))
           return "--size needs WxH, each from 1 to " + std::to_string(dova::kMaxMovieDimension);
         return std::string();
       }},
      {"--frames", "N", "frames to encode (generated scenes: default 60; inputs: all)",
       [&r](const char* v) {
         if (!v || !ParseUnsigned(v, r.movie.frame_limit) || r.movie.frame_limit == 0)
           return std::string("--frames needs N > 0");
         return std::string();
       }},
      {"--quality", "Q", "constant quality 0..100 (default 60; higher is better)",
       [&s](const char* v) {
         char* end = nullptr;
         if (!v) return std::string("--quality needs a value");
         s.quality = std::strtof(v, &end);
         // The *end test rejects trailing text such as "60x". The range test uses the parsed
         // value, which is already stored in s.quality.
         if (*end || s.quality < 0 || s.quality > 100) return std::string("--quality needs 0..100");
         return std::string();
       }},
      {"--bitrate", "B", "bits per second held over every second (suffix k or M)",
       [&s](const char* v) {
         if (!v || !ParseBitrate(v, s.bitrate)) return std::string("--bitrate needs bits per second");
         return std::string();
       }},
      {"--rate-window", "S",
       "hold --bitrate over every S seconds instead (default 1);\n"
       "longer windows let hard scenes borrow from easy ones",
       [&s](const char* v) {
         char* end = nullptr;
         // The comma expression stores the value and then tests for trailing text. The negated
         // range test also rejects NaN, because every comparison with NaN is false.
         if (!v || (s.rate_window = std::strtod(v, &end), *end != '\0') ||
             !(s.rate_window > 0 && s.rate_window <= 3600))
           return std::string("--rate-window needs seconds, up to 3600");
         return std::string();
       }},
      {"--one-pass", nullptr,
       "no first pass for a --rate-window above 1 (the first pass plans\n"
       "every frame's quality; standard input always has one pass)",
       flag(r.movie.one_pass)},
      {"--rate", "N[/D]", "frame rate (default: from the Y4M header, else 30)",
       [&r, &s](const char* v) {
         // Tries '/' and then ':' as the separator, so "30000/1001" and "30000:1001" are both
         // accepted.
         if (!v || !(dova::ParseRatio(v, '/', s.rate_numerator, s.rate_denominator) ||
                     dova::ParseRatio(v, ':', s.rate_numerator, s.rate_denominator)))
           return std::string("--rate needs N or N/D");
         if (!dova::FrameRateAccepted(s.rate_numerator, s.rate_denominator))
           return std::string("--rate ") + v + " is out of range (up to " + std::to_string(dova::kMaxRoundedRate) +
                  " frames per second, at least one a minute)";
         // Records that the rate came from the command line.
         r.movie.rate_given = true;
         return std::string();
       }},
      {"--keyint", "N", "a key frame at least every N frames (default 150; 0: first only)",
       [&s](const char* v) {
         if (!v || !ParseUnsigned(v, s.keyint)) return std::string("--keyint needs N");
         return std::string();
       }},
      {"--no-scene-cuts", nullptr, "no extra key frames at scene cuts",
       [&s](const char*) {
         s.scene_cuts = false;
         return std::string();
       }},
      {"--revision", "R", "bitstream revision f, g, h or i (default i)",
       [&s](const char* v) {
         // Exactly one character from 'f' to 'i'.
         if (!v || std::strlen(v) != 1 || v[0] < 'f' || v[0] > 'i') return std::string("--revision needs f, g, h or i");
         s.revision = v[0];
         return std::string();
       }},
      {"--alpha", nullptr, "code an alpha plane (from RGBA pictures; generated scenes draw one)", flag(s.alpha)},
      {"--gray", nullptr, "grayscale movie: luma only", flag(s.gray)},
      {"--scale-mode", "M", "default display scaling mode 0..6 in the header",
       [&s](const char* v) {
         if (!v || !ParseUnsigned(v, s.scale_mode) || s.scale_mode > 6) return std::string("--scale-mode needs 0..6");
         return std::string();
       }},
      {"--fast", nullptr,
       "quicker coding (predicted motion vectors only, fewer trials),\n"
       "somewhat larger files at the same quality",
       flag(s.fast)},
      {"--stress", "SEED", "random valid coding choices that exercise every block type and form",
       [&s](const char* v) {
         // Storing a seed also turns stress mode on.
         if (!v || !ParseUnsigned(v, s.stress_seed)) return std::string("--stress needs a seed");
         s.stress = true;
         return std::string();
       }},
      {"--audio", "FILE[:id=N][:variant=dct|dft][:bits=8|16][:bitrate=B]",
       "a sound track from a WAV, FLAC or Ogg file (repeatable, one track\n"
       "each; the file's rate is kept, more than two channels are mixed down)",
       [&r](const char* v) {
         dova::SoundRequest request;
         if (!v || !ParseAudioRequest(v, request))
           return std::string("--audio needs FILE[:id=N][:variant=dct|dft][:bits=8|16][:bitrate=B]");
         // Each --audio adds one more track, in command-line order.
         r.movie.sound.push_back(request);
         return std::string();
       }},
      {"--audio-bitrate", "B", "bits per second of the sound tracks (default 128k)",
       [&r](const char* v) {
         if (!v || !ParseBitrate(v, r.movie.sound_bitrate)) return std::string("--audio-bitrate needs bits per second");
         return std::string();
       }},
      {"--quiet", nullptr, "no progress line", flag(r.quiet)},
      // Taken from the command line before the table is read (common/cpu_options).
      {"--cpu-mask", "N",
       "vector tiers to use (1 SSE2, 2 AVX2, 4 SSSE3; 0 = plain routines only;\n"
       "the output is the same); --no-simd is --cpu-mask 0",
       nullptr},
      {"--help", nullptr, "this text", flag(r.help)},
  };
}

// The usage, then each option with its value name and its help lines in a
// column of their own.
void PrintHelp(const std::vector<Option>& options) {
  // Pads the option name to column 21 when at least two spaces would remain; otherwise the help
  // starts on the next line. For example, "  --rate-window S" is 17 characters, so 4 spaces
  // follow. A '\n' inside the help text starts a new line indented to the column.
  const size_t kColumn = 21;
  std::fputs(kUsage, stdout);
  for (const Option& o : options) {
    std::string line = std::string("  ") + o.name + (o.value ? std::string(" ") + o.value : "");
    line += line.size() + 2 <= kColumn ? std::string(kColumn - line.size(), ' ') : "\n" + std::string(kColumn, ' ');
    for (char c : o.help) line += c == '\n' ? "\n" + std::string(kColumn, ' ') : std::string(1, c);
    std::printf("%s\n", line.c_str());
  }
}

// Prints the message under the program name and returns exit status 1 for main to return.
int Fail(const std::string& message) {
  std::fprintf(stderr, "dovaenc: %s\n", message.c_str());
  return 1;
}

// The summary on standard output.
void PrintSummary(const std::string& output, const dova::EncodeMovieResult& result) {
  const dova::EncodeStats& s = result.stats;
  // The frame rate as a real number, for example 30000/1001 ≈ 29.97.
  const double fps_rate = double(result.settings.rate_numerator) / result.settings.rate_denominator;
  std::printf("%s: %u frames %ux%u, %.2f s of movie\n", output.c_str(), s.frames, result.width, result.height,
              s.frames / fps_rate);
  // Average bit rate is bytes × 8 × fps ÷ frames. For example, 750000 bytes over 60 frames at 30
  // fps is 3000.0 kbit/s.
  std::printf("bitrate: %.1f kbit/s (%llu bytes), largest frame %u bytes, key frames %u\n",
              s.bytes * 8.0 * fps_rate / s.frames / 1000.0, static_cast<unsigned long long>(s.bytes),
              s.largest_frame, s.key_frames);
  if (s.quality_topped)
    std::printf("note: %u frames stayed below the bit rate at the top of the quality scale\n",
                s.quality_topped);
  // The overshoot of the fullest window is fullest ÷ allowed − 1. For example, 110000 bytes
  // against 100000 prints 10.0%.
  if (s.windows.windows_over)
    std::printf("note: %llu of %llu windows of %g s are over the bit rate, the fullest by %.1f%% (%llu bytes, %llu "
                "allowed); %u frames were coded as coarsely as the encoder can\n",
                static_cast<unsigned long long>(s.windows.windows_over),
                static_cast<unsigned long long>(s.windows.windows), result.settings.rate_window,
                100.0 * (double(s.windows.fullest) / double(s.window_bytes) - 1),
                static_cast<unsigned long long>(s.windows.fullest), static_cast<unsigned long long>(s.window_bytes),
                s.quality_bottomed);
  if (result.settings.gray)
    std::printf("PSNR: Y %.2f dB\n", s.Psnr(0));
  else
    std::printf("PSNR: Y %.2f  U %.2f  V %.2f dB\n", s.Psnr(0), s.Psnr(1), s.Psnr(2));
  // Printed only when alpha samples were counted, so no division over an empty plane.
  if (result.settings.alpha && s.samples[3]) std::printf("PSNR alpha: %.2f dB\n", s.Psnr(3));
  for (const dova::SoundTrackSummary& t : result.tracks)
    std::printf("sound track %u: %u Hz, %u channel(s), %.1f kbit/s\n", t.id, t.sample_rate, t.channels,
                t.bitstream_bytes * 8.0 * fps_rate / s.frames / 1000.0);
  uint64_t total = 0;
  for (uint64_t c : s.planes.blocks) total += c;
  std::printf("blocks:");
  // Slots at or past kBlockTypeCount are labelled "keep". Each share is that slot's count over the
  // sum of all 16 slots, and empty slots are skipped.
  for (int t = 0; t < 16; ++t)
    if (s.planes.blocks[t])
      std::printf(" %s %.1f%%", t < dova::kBlockTypeCount ? dova::kBlockTypeNames[t] : "keep",
                  100.0 * s.planes.blocks[t] / total);
  std::printf("\nencoding: %.1f frames per second (encoder alone %.1f)", s.frames / result.seconds,
              s.frames / result.encode_seconds);
  // Shown only when a bit rate was set.
  if (result.settings.bitrate) std::printf(", %.2f codings per frame", double(s.codings) / s.frames);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  // The CPU options are taken out first, so the option table never meets them. Their errors exit
  // with 2, while the table's errors exit with 1 through Fail.
  if (!dova::tool::TakeCpuOptions(&argc, argv, "dovaenc")) return 2;
  Request request;
  dova::EncodeMovieOptions& movie = request.movie;
  const std::vector<Option> options = Options(request);
  for (int i = 1; i < argc; ++i) {
    // "-h" is an alias for "--help".
    std::string a = argv[i] == std::string("-h") ? "--help" : argv[i];
    auto option = std::find_if(options.begin(), options.end(), [&](const Option& o) { return a == o.name; });
    if (option != options.end() && option->apply) {
      // An option that takes a value consumes the next argument even when it begins with '-'. If
      // no argument is left, apply gets null and reports the missing value.
      std::string error = option->apply(option->value && i + 1 < argc ? argv[++i] : nullptr);
      if (!error.empty()) return Fail(error);
      // Checked after each option, so --help prints and exits at once. Options after it are never
      // read.
      if (request.help) {
        PrintHelp(options);
        return 0;
      }
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      return Fail("unknown option " + a + " (see --help)");
    } else if (movie.input.empty() && movie.scene.empty()) {
      movie.input = a;
    } else if (movie.output.empty()) {
      movie.output = a;
    } else {
      return Fail("too many arguments (see --help)");
    }
  }
  // Handles --generate given after the output name. For "x.dov --generate s", x.dov first became
  // the input, so it moves to the output.
  if (!movie.scene.empty() && !movie.input.empty() && movie.output.empty()) std::swap(movie.input, movie.output);
  // Requires exactly one of a scene or an input, plus an output.
  if (movie.output.empty() || (movie.scene.empty() == movie.input.empty()))
    return Fail("need INPUT (or --generate SCENE) and OUT.dov");
  double last_report = 0;
  if (!request.quiet)
    movie.progress = [&last_report](const dova::EncodeProgress& p) {
      if (p.seconds - last_report < 0.5) return;
      last_report = p.seconds;
      const dova::EncodeStats& s = *p.stats;
      std::fprintf(stderr, "\r%sframe %u  %.1f fps  %.0f kbit/s   ", p.pass, s.frames, s.frames / p.seconds,
                   s.bytes * 8.0 * p.frame_rate / s.frames / 1000.0);
    };
  dova::EncodeMovieResult result;
  if (!dova::EncodeMovie(movie, &result)) return Fail(result.error);
  // Blanks the progress line before the summary is printed.
  if (!request.quiet) std::fprintf(stderr, "\r%60s\r", "");
  PrintSummary(movie.output, result);
  return 0;
}
