// Plays movies of photographs as fast as possible, the way the player does:
// decode, convert the changed blocks (or, for comparison, the whole frame),
// advance. One benchmark per movie, format and conversion; frames per second
// of processor time (the machines are shared). Every benchmark plays the
// same whole passes over its movie (frames differ in cost: a key frame
// changes every block), so the conversions are compared on the same frames.
// The movies come from bench/playback-photos.sh, or from the command line:
// bench_photo_playback MOVIE... [--benchmark_...]
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/frame_cycle.h"
#include "core/open_movie.h"
#include "core/surface_copy.h"
#include "format/flags.h"

namespace {

struct Format {
  const char* name;
  uint32_t code;
};
constexpr Format kFormats[] = {{"xrgb32", dova::kFormatXrgb32},
                               {"bgr24", dova::kFormatBgr24},
                               {"rgb565", dova::kFormat565},
                               {"yuy2", dova::kFormatYuy2},
                               {"uyvy", dova::kFormatUyvy}};

enum class Conversion { kNone, kChangedBlocks, kWholeFrame };

bool ReadFile(const char* path, std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  uint8_t buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
  std::fclose(f);
  return !bytes.empty();
}

dova::Movie* OpenFromMemory(const std::vector<uint8_t>& bytes) {
  dova::MovieSource source;
  source.image = bytes.data();
  source.image_size = bytes.size();
  dova::PresetFrameRate(0, 0);
  return dova::OpenMovie(source, dova::kSourceMemoryImage | dova::kUseFrameRate);
}

// Processor time of this thread in nanoseconds.
int64_t ThreadNanoseconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

// Whole passes over a movie of the given frames that take some 1,000 frames.
benchmark::IterationCount PassFrames(uint32_t frame_count) {
  const uint32_t frames = frame_count ? frame_count : 1;
  return static_cast<benchmark::IterationCount>(frames) * ((1000 + frames - 1) / frames);
}

void BM_Play(benchmark::State& state, const std::vector<uint8_t>* bytes, uint32_t format, Conversion conversion) {
  dova::Movie* m = OpenFromMemory(*bytes);
  if (!m) {
    state.SkipWithError("the movie does not open");
    return;
  }
  const uint32_t bpp = dova::BytesPerPixelOfFormat(format);
  std::vector<uint8_t> surface(size_t{m->width} * m->height * 4);
  const ptrdiff_t pitch = static_cast<ptrdiff_t>(m->width) * bpp;
  uint32_t flags = format | dova::kNeverSkip;
  if (conversion == Conversion::kWholeFrame) flags |= dova::kFullCopyFlag;
  // The first frame is always converted whole, as a player's first present.
  dova::DecodeFrame(m);
  dova::ConvertToSurface(m, surface.data(), pitch, m->height, 0, 0, flags | dova::kFullCopyFlag);
  dova::AdvanceFrame(m);
  uint64_t changed = 0;
  int64_t convert_ns = 0;
  for (auto _ : state) {
    dova::DecodeFrame(m);
    for (uint32_t i = 0; i < m->map_size; ++i) changed += m->change_map[i] != 0;
    if (conversion != Conversion::kNone) {
      const int64_t start = ThreadNanoseconds();
      dova::ConvertToSurface(m, surface.data(), pitch, m->height, 0, 0, flags);
      convert_ns += ThreadNanoseconds() - start;
    }
    benchmark::DoNotOptimize(surface.data());
    dova::AdvanceFrame(m);
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["damaged"] = m->damaged_frames;
  // The conversion alone: microseconds of processor time per frame.
  state.counters["convert_us"] = 1e-3 * static_cast<double>(convert_ns) / static_cast<double>(state.iterations());
  // The share of blocks that changed, over the frames played.
  state.counters["changed%"] = 100.0 * static_cast<double>(changed) / (static_cast<double>(state.iterations()) * m->map_size);
  dova::CloseMovie(m);
}

}  // namespace

int main(int argc, char** argv) {
  // Leading arguments that are not benchmark flags name the movies.
  std::vector<std::vector<uint8_t>> movies;
  std::vector<std::string> names;
  std::vector<benchmark::IterationCount> passes;
  int first_flag = 1;
  for (; first_flag < argc && std::string(argv[first_flag]).rfind("--", 0) != 0; ++first_flag) {
    std::vector<uint8_t> bytes;
    if (!ReadFile(argv[first_flag], bytes)) {
      std::fprintf(stderr, "%s: cannot read the movie\n", argv[first_flag]);
      return 1;
    }
    dova::Movie* m = OpenFromMemory(bytes);
    if (!m) {
      std::fprintf(stderr, "%s: the movie does not open\n", argv[first_flag]);
      return 1;
    }
    passes.push_back(PassFrames(m->frame_count));
    dova::CloseMovie(m);
    movies.push_back(std::move(bytes));
    std::string name = argv[first_flag];
    names.push_back(name.substr(name.find_last_of('/') + 1));
  }
  if (movies.empty()) {
    std::fputs("usage: bench_photo_playback MOVIE... [--benchmark_...]\n", stderr);
    return 2;
  }
  for (size_t i = 0; i < movies.size(); ++i) {
    benchmark::RegisterBenchmark((names[i] + "/decode").c_str(), BM_Play, &movies[i], dova::kFormatXrgb32,
                                 Conversion::kNone)
        ->Iterations(passes[i])
        ->Unit(benchmark::kMillisecond);
    for (const Format& f : kFormats) {
      benchmark::RegisterBenchmark((names[i] + "/" + f.name + "/changed").c_str(), BM_Play, &movies[i], f.code,
                                   Conversion::kChangedBlocks)
          ->Iterations(passes[i])
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark((names[i] + "/" + f.name + "/whole").c_str(), BM_Play, &movies[i], f.code,
                                   Conversion::kWholeFrame)
          ->Iterations(passes[i])
          ->Unit(benchmark::kMillisecond);
    }
  }
  argv[first_flag - 1] = argv[0];
  int rest = argc - first_flag + 1;
  benchmark::Initialize(&rest, argv + first_flag - 1);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
