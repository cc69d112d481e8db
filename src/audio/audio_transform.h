// The audio transforms in single precision, O(N log N): the unnormalised
// DCT-III and inverse real DFT of the decoder, and the forward transforms the
// encoder pairs with them. All of them run through one complex FFT of N / 2
// points whose tables are built once per transform object.
#pragma once
#include <cstddef>
#include <cstdint>

#include "audio/audio_kernels.h"

namespace dova {

struct AudioTransform {
  uint32_t n = 0;                   // real transform size N (a power of two, 8 ... 4096)
  uint32_t m = 0;                   // complex FFT size N / 2
  AudioKernels kernels{};           // the FFT and output routines of the CPU tier
  uint16_t* bit_reverse = nullptr;  // m entries
  float* fft_twiddle_re = nullptr;  // m entries: [h + k] = cos(πk / h) per stage half-length h
  float* fft_twiddle_im = nullptr;  // m entries: [h + k] = sin(πk / h)
  float* half_twiddle = nullptr;    // m pairs (cos, sin) of 2πk / N
  float* dct_twiddle = nullptr;     // m + 1 pairs (cos, sin) of πk / 2N
  float* spectrum = nullptr;        // m + 1 complex pairs: the half spectrum
  float* fft_re = nullptr;          // m values: real parts of the FFT in place
  float* fft_im = nullptr;          // m values: imaginary parts
};

// Bytes of table and work storage a transform of size n needs.
size_t AudioTransformBytes(uint32_t n);
// Points t's tables into storage (AudioTransformBytes(n) bytes, 4-byte
// aligned) and fills them; the values are computed in extended precision.
// The kernels are those of AudioCpuFlags().
void BuildAudioTransform(AudioTransform* t, uint32_t n, void* storage);

// x[k] = Σ a[j] cos(π j (k + ½) / N), in place.
void InverseDct(const AudioTransform& t, float* values);
// Packed half spectrum (R0, R[N/2], R1, I1, R2, I2, ...) to
// x[k] = (R0 + R[N/2] cos πk) / 2 + Σ (R[j] cos 2πjk/N + I[j] sin 2πjk/N), in place.
void InverseRealDft(const AudioTransform& t, float* values);

// The inverse of InverseDct: a with InverseDct(a) = x, in place.
void ForwardDct(const AudioTransform& t, float* values);
// The inverse of InverseRealDft, in place.
void ForwardRealDft(const AudioTransform& t, float* values);

}  // namespace dova
