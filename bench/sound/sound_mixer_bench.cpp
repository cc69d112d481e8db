// The sound mixer's callback: two looping 44.1 kHz stereo channels mixed
// into a 44.1 kHz stereo device (and into a 48 kHz one, which resamples).
// The counter "ms_per_s" is the callback time per second of sound.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/clock.h"
#include "platform/mixer_state.h"
#include "platform/sound_buffer.h"

namespace dova {
namespace {

constexpr int kFrames = 1024;

void MixTwoChannels(benchmark::State& state) {
  const int device_rate = static_cast<int>(state.range(0));
  ManualClock clock;
  InstallClock(&clock);  // the virtual device only moves with this clock
  UseVirtualSound(true);
  const WaveFormat format{44100, 16, 2};
  SoundBuffer* channels[2] = {CreateSoundBuffer(format, 106496), CreateSoundBuffer(format, 106496)};
  for (SoundBuffer* b : channels) {
    SoundBufferLock lock;
    LockSoundBuffer(b, 0, 106496, &lock);
    for (uint32_t i = 0; i < lock.length1; ++i) lock.part1[i] = static_cast<uint8_t>(i * 37);
    UnlockSoundBuffer(b, lock);
    PlaySoundBuffer(b);
  }
  PrepareMix(Mixer(), device_rate, kFrames);
  std::vector<Uint8> out(4 * kFrames);
  for (auto _ : state) {
    MixCallback(nullptr, out.data(), static_cast<int>(out.size()));
    benchmark::DoNotOptimize(out.data());
  }
  const double sound_seconds = static_cast<double>(state.iterations()) * kFrames / device_rate;
  state.counters["ms_per_s"] =
      benchmark::Counter(sound_seconds / 1000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  for (SoundBuffer* b : channels) ReleaseSoundBuffer(b);
  UseVirtualSound(false);
  InstallClock(nullptr);
}
BENCHMARK(MixTwoChannels)->Arg(44100)->Arg(48000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace dova

BENCHMARK_MAIN();
