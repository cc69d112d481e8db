/*
 * Scalar kernels that define every audio result, and the table builder. The builder starts from
 * the plain entries and lets FillAudioKernelsAvx2 replace them only when cpu_flags has kCpuAvx2
 * and the AVX2 file is built in.
 */
#include "audio/audio_kernels.h"


#include "audio/audio_fft_pass.h"
#include "audio/audio_output.h"
#include "base/cpu.h"

namespace dova {

namespace {

void FftPlain(float* re, float* im, const float* twiddle_re, const float* twiddle_im, uint32_t m) {
  // The first pass does the stages of half-length 1 and 2 on groups of four, so the butterflies
  // below start at h = 4.
  FftFirstPass(re, im, 0, m);
  for (uint32_t h = 4; h < m; h *= 2) {
    for (uint32_t s = 0; s < m; s += 2 * h) {
      float* lr = re + s;
      float* li = im + s;
      float* hr = lr + h;
      float* hi = li + h;
      for (uint32_t k = 0; k < h; ++k) {
        // Each stage's h twiddles sit at indices h ... 2h − 1 of one shared table: h = 4 uses
        // entries 4 to 7.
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
  // k runs from 1 to n / 2 inclusive, hence the end n / 2 + 1.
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

}  // namespace

AudioKernels MakeAudioKernels(uint32_t cpu_flags) {
  AudioKernels k{FftPlain, DctSpectrumPlain, HermitianPlain, ConvertMonoPlain, ConvertStereoPlain};
  if (!(cpu_flags & kCpuAvx2)) return k;
#if defined(DOVA_AUDIO_AVX2)
  FillAudioKernelsAvx2(&k);
#endif
  return k;
}

}  // namespace dova
