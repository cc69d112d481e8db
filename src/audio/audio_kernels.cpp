#include "audio/audio_kernels.h"

#include <atomic>

#include "audio/audio_fft_pass.h"
#include "audio/audio_output.h"

namespace dova {

namespace {

void FftPlain(float* re, float* im, const float* twiddle_re, const float* twiddle_im, uint32_t m) {
  FftFirstPass(re, im, 0, m);
  for (uint32_t h = 4; h < m; h *= 2) {
    for (uint32_t s = 0; s < m; s += 2 * h) {
      float* lr = re + s;
      float* li = im + s;
      float* hr = lr + h;
      float* hi = li + h;
      for (uint32_t k = 0; k < h; ++k) {
        float wr = twiddle_re[h + k], wi = twiddle_im[h + k];
        float tr = hr[k] * wr - hi[k] * wi;
        float ti = hr[k] * wi + hi[k] * wr;
        float ar = lr[k], ai = li[k];
        lr[k] = ar + tr;
        li[k] = ai + ti;
        hr[k] = ar - tr;
        hi[k] = ai - ti;
      }
    }
  }
}

void DctSpectrumPlain(const float* values, uint32_t n, const float* twiddle_re, const float* twiddle_im,
                      float* x_re, float* x_im) {
  DctSpectrumRange(values, n, twiddle_re, twiddle_im, x_re, x_im, 1, n / 2 + 1);
}

void HermitianPlain(const float* x_re, const float* x_im, const float* twiddle_re, const float* twiddle_im,
                    float* z_re, float* z_im, uint32_t m) {
  HermitianRange(x_re, x_im, twiddle_re, twiddle_im, z_re, z_im, m, 0, m);
}

void ConvertMonoPlain(const float* values, uint32_t count, float scale, int16_t* out) {
  for (uint32_t i = 0; i < count; ++i) out[i] = AudioSampleFromValue(values[i], scale);
}

void ConvertStereoPlain(const float* left, const float* right, uint32_t count, float scale, int16_t* out) {
  for (uint32_t i = 0; i < count; ++i) {
    out[2 * i] = AudioSampleFromValue(left[i], scale);
    out[2 * i + 1] = AudioSampleFromValue(right[i], scale);
  }
}

uint32_t DetectedFlags() {
  uint32_t flags = 0;
#if defined(DOVA_AUDIO_AVX2)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) flags |= kAudioCpuAvx2;
#endif
  return flags;
}

std::atomic<uint32_t> cpu_mask{~0u};

}  // namespace

uint32_t AudioCpuFlags() {
  static const uint32_t detected = DetectedFlags();
  return detected & cpu_mask.load(std::memory_order_relaxed);
}

void SetAudioCpuMask(uint32_t mask) { cpu_mask.store(mask, std::memory_order_relaxed); }

AudioKernels MakeAudioKernels(uint32_t cpu_flags) {
  AudioKernels k{FftPlain, DctSpectrumPlain, HermitianPlain, ConvertMonoPlain, ConvertStereoPlain};
  if (!(cpu_flags & kAudioCpuAvx2)) return k;
#if defined(DOVA_AUDIO_AVX2)
  FillAudioKernelsAvx2(&k);
#endif
  return k;
}

}  // namespace dova
