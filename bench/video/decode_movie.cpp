// Times the video decoding of a whole movie file, the way a player reads it:
// open, then load and decode every frame in order (sound packets are left
// alone). Prints the frame count and frames per second of the fastest pass.
// Usage: decode_movie MOVIE [PASSES]
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "core/error_text.h"
#include "core/frame_cycle.h"
#include "core/open_movie.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fputs("usage: decode_movie MOVIE [PASSES]\n", stderr);
    return 2;
  }
  int passes = argc == 3 ? std::atoi(argv[2]) : 3;
  double best = 0;
  uint32_t frames = 0, damaged = 0;
  for (int pass = 0; pass < passes; ++pass) {
    auto start = std::chrono::steady_clock::now();
    dova::Movie* m = dova::OpenMovie(argv[1], dova::kNoBackgroundReading | dova::kNoReadAheadFill);
    if (!m) {
      std::fprintf(stderr, "%s: %s\n", argv[1], dova::MovieErrorText());
      return 1;
    }
    frames = m->frame_count;
    for (uint32_t n = 1; n <= frames; ++n) {
      if (dova::DecodeFrame(m)) {
        std::fprintf(stderr, "%s: read error at frame %u\n", argv[1], n);
        return 1;
      }
      if (n < frames) dova::AdvanceFrame(m);
    }
    damaged = m->damaged_frames;
    dova::CloseMovie(m);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (pass == 0 || seconds < best) best = seconds;
  }
  std::printf("%u frames in %.4f s (%.1f fps), %u damaged\n", frames, best, frames / best, damaged);
  return damaged ? 1 : 0;
}
