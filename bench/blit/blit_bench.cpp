// Megapixels per second of the I420 conversions, plain and vector paths,
// beside libyuv's converters (when built with it) and a memcpy of the
// destination's size; and the changed-block conversion of the best path at
// shares of changed blocks, in megapixels of the whole frame per second (at
// 100 % it converts what the whole-frame conversion does).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <random>
#include <vector>

#include "base/cpu.h"
#include "blit/convert.h"
#include "blit/simd/kernels.h"

#ifdef DOVA_HAVE_LIBYUV
#include <libyuv.h>
#endif

namespace {

using dova::ConvertDest;
using dova::ConvertSource;

// A w×h source of I420 size filled with fixed pseudo-random bytes (seed 1), and a destination of 4
// bytes per pixel, the widest format here; e.g. 640×480 gives 460,800 plane bytes and 1,228,800
// destination bytes.
struct Frame {
  int width, height;
  std::vector<uint8_t> planes;  // Y, V, U
  std::vector<uint8_t> dest;
  Frame(int w, int h) : width(w), height(h), planes(static_cast<size_t>(w) * h * 3 / 2), dest(static_cast<size_t>(w) * h * 4) {
    std::mt19937 rng(1);
    for (uint8_t& b : planes) b = static_cast<uint8_t>(rng());
  }
  const uint8_t* Y() const { return planes.data(); }
  // Planes lie Y, V, U: V starts after w×h luma bytes, U after a further (w/2)×(h/2).
  const uint8_t* V() const { return Y() + width * height; }
  const uint8_t* U() const { return V() + (width / 2) * (height / 2); }
};

struct Format {
  const char* name;
  int code;
  int bpp;
};
// Index order matters: BM_Libyuv's switch maps indices 0 to 4 to its converters, so reordering
// here pairs a format with a different libyuv call. bpp sets the destination pitch and the memcpy
// size.
constexpr Format kFormats[] = {{"argb32", dova::kFormatXrgb32, 4},
                               {"rgb24", dova::kFormatBgr24, 3},
                               {"rgb565", dova::kFormat565, 2},
                               {"yuy2", dova::kFormatYuy2, 2},
                               {"uyvy", dova::kFormatUyvy, 2}};

void SetRate(benchmark::State& state, const Frame& f) {
  // kIsIterationInvariantRate multiplies the megapixels of one frame by the iterations and divides
  // by the time; 1280×720 counts 0.9216 Mpix per iteration.
  state.counters["Mpix/s"] = benchmark::Counter(f.width * f.height / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// path: 0 plain, 1 SSE2, 2 SSSE3, 3 AVX2 (where the processor has them)
void BM_Dova(benchmark::State& state, int format, int path) {
  Frame f(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const Format& fmt = kFormats[format];
  // kMasks limits dispatch to the tier and those below it (plain allows none, AVX2 all); kNeeds is
  // the flag the tier itself requires.
  static const uint32_t kMasks[] = {0, dova::kCpuSse2, dova::kCpuSse2 | dova::kCpuSsse3, ~0u};
  static const uint32_t kNeeds[] = {0, dova::kCpuSse2, dova::kCpuSsse3, dova::kCpuAvx2};
  if ((dova::DetectedCpuFlags() & kNeeds[path]) != kNeeds[path]) {
    state.SkipWithError("the processor lacks this tier");
    return;
  }
  // The mask is process-wide, so it is put back to ~0u at the end for the benchmarks that follow.
  dova::SetCpuMask(kMasks[path]);
  ConvertSource src{f.planes.data(), nullptr, f.width, f.height, 0, 0, f.width, f.height};
  ConvertDest dst{f.dest.data(), static_cast<ptrdiff_t>(f.width) * fmt.bpp, f.height, 0, 0};
  // kFullCopyFlag with no change map (nullptr, 0) converts the whole frame each iteration.
  const uint32_t flags = static_cast<uint32_t>(fmt.code) | dova::kFullCopyFlag;
  dova::Converter* converter = dova::CreateConverter();
  for (auto _ : state) {
    dova::ConvertPicture(converter, src, dst, nullptr, 0, flags);
    benchmark::DoNotOptimize(f.dest.data());
    benchmark::ClobberMemory();
  }
  SetRate(state, f);
  dova::DestroyConverter(converter);
  dova::SetCpuMask(~0u);
}

// A change map with the given percentage of its blocks changed, in runs of
// one to eight blocks as a moving picture's changes come.
std::vector<uint8_t> ChangeMap(int columns, int rows, int percent) {
  std::vector<uint8_t> map(static_cast<size_t>(columns) * rows, 0);
  std::mt19937 rng(static_cast<uint32_t>(percent));
  size_t changed = 0;
  // want is blocks × percent / 100, rounded down; 640×480 has 40 × 30 = 1200 blocks, so 33 % marks
  // 396.
  const size_t want = map.size() * static_cast<size_t>(percent) / 100;
  while (changed < want) {
    // A run starts anywhere and lasts one to eight blocks, cut at the map's end; blocks already
    // set are not counted again, so the loop stops at exactly want. Seeding with percent gives
    // each share the same map on every run.
    const size_t at = rng() % map.size();
    for (size_t i = at, end = std::min<size_t>(at + 1 + rng() % 8, map.size()); i < end && changed < want; ++i)
      if (!map[i]) {
        map[i] = 1;
        ++changed;
      }
  }
  return map;
}

void BM_DovaChanged(benchmark::State& state, int format) {
  Frame f(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const Format& fmt = kFormats[format];
  // Blocks are 16×16 pixels; columns is also the map's row stride passed to the converter.
  const int columns = f.width / 16;
  const std::vector<uint8_t> map = ChangeMap(columns, f.height / 16, static_cast<int>(state.range(2)));
  ConvertSource src{f.planes.data(), nullptr, f.width, f.height, 0, 0, f.width, f.height};
  ConvertDest dst{f.dest.data(), static_cast<ptrdiff_t>(f.width) * fmt.bpp, f.height, 0, 0};
  dova::Converter* converter = dova::CreateConverter();
  for (auto _ : state) {
    // Without kFullCopyFlag only the blocks marked in the map are converted.
    dova::ConvertPicture(converter, src, dst, map.data(), columns, static_cast<uint32_t>(fmt.code));
    benchmark::DoNotOptimize(f.dest.data());
    benchmark::ClobberMemory();
  }
  SetRate(state, f);
  dova::DestroyConverter(converter);
}

void BM_Memcpy(benchmark::State& state, int format) {
  Frame f(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  // The copy is the size of the converted output for this format.
  const size_t bytes = static_cast<size_t>(f.width) * f.height * kFormats[format].bpp;
  std::vector<uint8_t> from(bytes, 1);
  for (auto _ : state) {
    std::memcpy(f.dest.data(), from.data(), bytes);
    benchmark::DoNotOptimize(f.dest.data());
    benchmark::ClobberMemory();
  }
  SetRate(state, f);
}

#ifdef DOVA_HAVE_LIBYUV
void BM_Libyuv(benchmark::State& state, int format) {
  Frame f(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const int w = f.width, h = f.height, cw = w / 2;
  uint8_t* d = f.dest.data();
  for (auto _ : state) {
    switch (format) {
      // Chroma planes have stride w/2; the destination pitch is w times the format's bytes per
      // pixel.
      case 0: libyuv::I420ToARGB(f.Y(), w, f.U(), cw, f.V(), cw, d, w * 4, w, h); break;
      case 1: libyuv::I420ToRGB24(f.Y(), w, f.U(), cw, f.V(), cw, d, w * 3, w, h); break;
      case 2: libyuv::I420ToRGB565(f.Y(), w, f.U(), cw, f.V(), cw, d, w * 2, w, h); break;
      case 3: libyuv::I420ToYUY2(f.Y(), w, f.U(), cw, f.V(), cw, d, w * 2, w, h); break;
      default: libyuv::I420ToUYVY(f.Y(), w, f.U(), cw, f.V(), cw, d, w * 2, w, h); break;
    }
    benchmark::DoNotOptimize(d);
    benchmark::ClobberMemory();
  }
  SetRate(state, f);
}
#endif

void Register() {
  const char* paths[] = {"plain", "sse2", "ssse3", "avx2"};
  for (int format = 0; format < static_cast<int>(std::size(kFormats)); ++format) {
    const std::string name = kFormats[format].name;
    // Every format registers all four paths; a path the processor lacks reports an error instead
    // of timing.
    for (int path = 0; path < 4; ++path)
      benchmark::RegisterBenchmark(("dova/" + name + "/" + paths[path]).c_str(), BM_Dova, format, path)
          ->Args({640, 480})->Args({1280, 720});
#ifdef DOVA_HAVE_LIBYUV
    benchmark::RegisterBenchmark(("libyuv/" + name).c_str(), BM_Libyuv, format)
        ->Args({640, 480})->Args({1280, 720});
#endif
    // Arguments are width, height and percentage of changed blocks.
    benchmark::RegisterBenchmark(("dova/" + name + "/changed").c_str(), BM_DovaChanged, format)
        ->ArgsProduct({{640}, {480}, {100, 67, 33}})
        ->ArgsProduct({{1280}, {720}, {100, 67, 33}});
    benchmark::RegisterBenchmark(("memcpy/" + name).c_str(), BM_Memcpy, format)
        ->Args({640, 480})->Args({1280, 720});
  }
}

}  // namespace

// Registration comes before Initialize so the command-line filters can select the registered
// benchmarks.
int main(int argc, char** argv) {
  Register();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
