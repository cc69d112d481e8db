// The audio decoder's hot kernels as a table of function pointers, filled
// once: the plain routines define every result, and a CPU tier replaces
// them with vector routines that compute exactly the same values (the same
// operations in the same order, only several at a time).
#pragma once
#include <cstdint>

namespace dova {

struct AudioKernels {
  // Unnormalised inverse complex FFT (e^{+2πi}) of m values (m a power of
  // two, at least 4) in split form, in place, input in bit-reversed order.
  // twiddle_re/_im[h + k] = cos/sin(πk / h) for each stage half-length h.
  void (*fft)(float* re, float* im, const float* twiddle_re, const float* twiddle_im, uint32_t m);
  // The half spectrum of the DCT-III's real DFT: for k = 1 ... n / 2,
  // X[k] = ½ (cos θk + i sin θk)(values[k] − i values[n − k]).
  void (*dct_spectrum)(const float* values, uint32_t n, const float* twiddle_re, const float* twiddle_im,
                       float* x_re, float* x_im);
  // For k < m, with A = X[k], B = conj(X[m − k]) and w = twiddle[k]:
  // z[k] = (A + B) + i·w·(A − B), the FFT input of a Hermitian spectrum.
  void (*hermitian)(const float* x_re, const float* x_im, const float* twiddle_re, const float* twiddle_im,
                    float* z_re, float* z_im, uint32_t m);
  // out[i] = the 16-bit sample of values[i] × scale, i < count.
  void (*convert_mono)(const float* values, uint32_t count, float scale, int16_t* out);
  // out[2i] = sample of left[i] × scale, out[2i + 1] = of right[i], i < count.
  void (*convert_stereo)(const float* left, const float* right, uint32_t count, float scale, int16_t* out);
};

// The table for the given tiers (base/cpu.h; plain routines where a tier is
// missing). Decoders take CpuFlags() when they are built.
AudioKernels MakeAudioKernels(uint32_t cpu_flags);

// The vector tier's entries, filled over the plain ones (audio_kernels_avx2.cpp).
void FillAudioKernelsAvx2(AudioKernels* k);

}  // namespace dova
