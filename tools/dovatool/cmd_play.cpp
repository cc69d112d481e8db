// dovatool play --headless: the player's schedule without a window.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/error_text.h"
#include "core/frame_cycle.h"
#include "core/open_movie.h"
#include "core/statistics.h"
#include "core/surface_copy.h"
#include "core/timing.h"
#include "dovatool/commands.h"
#include "dovatool/tool_common.h"
#include "platform/clock.h"
#include "player/summary_text.h"

namespace dova::tool {
namespace {

const char kUsage[] =
    "Usage: dovatool play --headless MOVIE [switches]\n"
    "Plays the movie on its real schedule into a 32-bit memory surface and prints the\n"
    "playback summary. Switches: /F#.# frame rate (just /F for fast), /L## loops (just /L:\n"
    "3 loops here), /N never skip, /P preload, /K no reading thread, /G no read-buffer fill,\n"
    "/M## simulated read speed, /E## read buffer size, /T## sound track, /A## display options.\n";

// A number or fraction behind a switch letter: "29.97", "30;1.001".
bool ParseFraction(const char* text, uint32_t* numerator, uint32_t* denominator) {
  auto one = [](const char*& p, uint64_t* num, uint64_t* den) {
    *num = 0;
    *den = 1;
    if (*p < '0' || *p > '9') return false;
    for (; *p >= '0' && *p <= '9'; ++p) *num = *num * 10 + static_cast<uint64_t>(*p - '0');
    if (*p == '.')
      for (++p; *p >= '0' && *p <= '9'; ++p) *num = *num * 10 + static_cast<uint64_t>(*p - '0'), *den *= 10;
    return *num < (1ull << 31) && *den < (1ull << 31);
  };
  const char* p = text;
  uint64_t n, d;
  if (!one(p, &n, &d)) return false;
  if (*p == ';') {
    uint64_t n2, d2;
    ++p;
    if (!one(p, &n2, &d2) || n2 == 0) return false;
    n *= d2;
    d *= n2;
  }
  if (*p) return false;
  while (n > 0xFFFFFFFFull || d > 0xFFFFFFFFull) n /= 10, d /= 10;
  *numerator = static_cast<uint32_t>(n);
  *denominator = static_cast<uint32_t>(d ? d : 1);
  return true;
}

// A switch is '/', a letter and an optional number ("/F29.97", "/N"); other
// words starting with '/' are paths.
bool IsSwitch(const char* a) {
  if (a[0] != '/' || !std::isalpha(static_cast<unsigned char>(a[1]))) return false;
  for (const char* p = a + 2; *p; ++p)
    if (!std::isdigit(static_cast<unsigned char>(*p)) && *p != '.' && *p != ';' && *p != '-') return false;
  return true;
}

}  // namespace

int RunPlay(int argc, char** argv) {
  std::vector<std::string> positional;
  bool headless = false;
  uint32_t request = 0, loops = 1;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (!std::strcmp(a, "--help")) return std::fputs(kUsage, stdout), 0;
    if (!std::strcmp(a, "--headless")) {
      headless = true;
      continue;
    }
    if (!IsSwitch(a)) {
      positional.push_back(a);
      continue;
    }
    char letter = static_cast<char>(a[1] & ~0x20);
    const char* value = a + 2;
    long number = std::atol(value);
    switch (letter) {
      case 'F': {
        uint32_t n = 0, d = 0;
        if (*value && !ParseFraction(value, &n, &d)) {
          std::fprintf(stderr, "dovatool: bad frame rate '%s'\n", a);
          return 2;
        }
        PresetFrameRate(static_cast<int32_t>(n), d);
        request |= kUseFrameRate;
        break;
      }
      case 'L': loops = *value ? static_cast<uint32_t>(number) : 3; break;
      case 'N': request |= kNeverSkip; break;
      case 'P': request |= kPreload; break;
      case 'K': request |= kNoBackgroundReading; break;
      case 'G': request |= kNoReadAheadFill; break;
      case 'M': PresetSimulatedSpeed(static_cast<int32_t>(number)), request |= kUseSimulatedSpeed; break;
      case 'E': PresetReadAhead(static_cast<int32_t>(number)), request |= kUseReadAhead; break;
      case 'T': {
        uint32_t id = static_cast<uint32_t>(number);
        PresetTracks(1, &id);
        request |= kKeepTrackRequest;
        break;
      }
      case 'A':
        request |= static_cast<uint32_t>(number % 100 & 7) << kScalingModeShift;
        if (number >= 100) request |= kGrayscale;
        break;
      default:
        std::fprintf(stderr, "dovatool: unknown switch %s\n", a);
        return 2;
    }
  }
  if (!headless || positional.size() != 1) return std::fputs(kUsage, stderr), 2;
  Movie* m = OpenMovie(positional[0].c_str(), request);
  if (!m) return std::fprintf(stderr, "%s\n", MovieErrorText()), 1;
  Surface s = MakeSurface(3, m->width, m->height);
  uint32_t played_loops = 0;
  int status = 0;
  for (;;) {
    if (NotYetDue(m)) {
      SleepMs(1);
      continue;
    }
    if (DecodeFrame(m)) {
      std::fprintf(stderr, "dovatool: read error at frame %u\n", m->current_frame);
      status = 1;
      break;
    }
    ConvertToSurface(m, s.bytes.data(), s.pitch, s.height, 0, 0, 3);
    ComputeChangedRects(m, 0);
    if (m->current_frame >= m->frame_count && ++played_loops >= (loops ? loops : 1)) break;
    AdvanceFrame(m);
  }
  PlaybackSummary summary;
  CollectSummary(m, &summary);
  CloseMovie(m);
  std::fputs(SummaryText(summary, "Memory surface (headless)", static_cast<int>(s.width),
                         static_cast<int>(s.height), 32)
                 .c_str(),
             stdout);
  return status;
}

}  // namespace dova::tool
