// The audio transforms in single precision, O(N log N): the unnormalised
// DCT-III and inverse real DFT of the decoder, and the forward transforms the
// encoder pairs with them. All of them run through one complex FFT of N / 2
// points whose tables are built once per transform object.
#pragma once
#include <cstddef>
#include <cstdint>

namespace dova {

struct AudioTransform {
  uint32_t n = 0;                  // real transform size N (a power of two, 8 ... 4096)
  uint32_t m = 0;                  // complex FFT size N / 2
  uint16_t* bit_reverse = nullptr; // m entries
  float* fft_twiddle = nullptr;    // m / 2 pairs (cos, sin) of 2πk / m
  float* half_twiddle = nullptr;   // m pairs (cos, sin) of 2πk / N
  float* dct_twiddle = nullptr;    // m + 1 pairs (cos, sin) of πk / 2N
  float* spectrum = nullptr;       // m + 1 complex pairs: the half spectrum
  float* fft = nullptr;            // m complex pairs: the FFT in place
};

// Bytes of table and work storage a transform of size n needs.
size_t AudioTransformBytes(uint32_t n);
// Points t's tables into storage (AudioTransformBytes(n) bytes, 4-byte
// aligned) and fills them; the values are computed in extended precision.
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
