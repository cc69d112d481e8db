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
  float* half_twiddle_re = nullptr; // m values cos(2πk / N)
  float* half_twiddle_im = nullptr; // m values sin(2πk / N)
  float* dct_twiddle_re = nullptr;  // m + 1 values cos(πk / 2N)
  float* dct_twiddle_im = nullptr;  // m + 1 values sin(πk / 2N)
  float* spectrum = nullptr;        // the half spectrum X[0..m]: split (m + 1 real parts, then
                                    // m + 1 imaginary parts) when inverting, pairs when forward
  float* fft_re = nullptr;          // m values: real parts of the FFT in place
  float* fft_im = nullptr;          // m values: imaginary parts
};

// Bytes of table and work storage a transform of size n needs.
size_t AudioTransformBytes(uint32_t n);
// Points t's tables into storage (AudioTransformBytes(n) bytes, 4-byte
// aligned) and fills them; the values are computed in extended precision.
// The kernels are those of CpuFlags().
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
