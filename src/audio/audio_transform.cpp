#include "audio/audio_transform.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

#include "base/cpu.h"

namespace dova {

namespace {

uint32_t Log2(uint32_t v) {
  uint32_t l = 0;
  while ((1u << l) < v) ++l;
  return l;
}

void FillAngles(float* re, float* im, uint32_t count, long double step) {
  for (uint32_t k = 0; k < count; ++k) {
    long double a = step * k;
    re[k] = static_cast<float>(std::cos(a));
    im[k] = static_cast<float>(std::sin(a));
  }
}

void RunFft(const AudioTransform& t) {
  t.kernels.fft(t.fft_re, t.fft_im, t.fft_twiddle_re, t.fft_twiddle_im, t.m);
}

// Hermitian half spectrum X[0..m] (t.spectrum in split form; X[0], X[m]
// real) to the N real samples of Σ X[k] e^{2πikn/N} over the full spectrum,
// left in t.fft_re (even samples) and t.fft_im (odd samples).
void HermitianToReal(const AudioTransform& t) {
  const uint32_t m = t.m;
  t.kernels.hermitian(t.spectrum, t.spectrum + m + 1, t.half_twiddle_re, t.half_twiddle_im, t.fft_re, t.fft_im, m);
  for (uint32_t k = 0; k < m; ++k) {
    uint32_t r = t.bit_reverse[k];
    if (r > k) {
      std::swap(t.fft_re[k], t.fft_re[r]);
      std::swap(t.fft_im[k], t.fft_im[r]);
    }
  }
  RunFft(t);
}

// Forward DFT of N real samples: X[0..m] as pairs into out (2 × (m + 1)
// floats). out may be the samples' own storage.
void RealToHalfSpectrum(const AudioTransform& t, const float* samples, float* out) {
  const uint32_t m = t.m;
  // The forward FFT is the conjugate of the inverse FFT of the conjugate.
  for (uint32_t k = 0; k < m; ++k) {
    uint32_t r = t.bit_reverse[k];
    t.fft_re[r] = samples[2 * k];
    t.fft_im[r] = -samples[2 * k + 1];
  }
  RunFft(t);
  for (uint32_t k = 0; k <= m; ++k) {
    uint32_t a = k % m, b = (m - k) % m;
    float zr = t.fft_re[a], zi = -t.fft_im[a];
    float cr = t.fft_re[b], ci = t.fft_im[b];  // conj(Z[m − k])
    float er = 0.5f * (zr + cr), ei = 0.5f * (zi + ci);
    float dr = 0.5f * (zr - cr), di = 0.5f * (zi - ci);
    // X = E − i · e^{−2πik/N} · D
    float wr = k < m ? t.half_twiddle_re[k] : -1.0f, wi = k < m ? -t.half_twiddle_im[k] : 0.0f;
    float pr = dr * wr - di * wi, pi = dr * wi + di * wr;
    out[2 * k] = er + pi;
    out[2 * k + 1] = ei - pr;
  }
}

}  // namespace

size_t AudioTransformBytes(uint32_t n) {
  uint32_t m = n / 2;
  size_t bytes = (m * sizeof(uint16_t) + 3) / 4 * 4;
  bytes += sizeof(float) * (2 * m + 2 * m + 2 * (m + 1) + 2 * (m + 1) + 2 * m);
  return bytes;
}

void BuildAudioTransform(AudioTransform* t, uint32_t n, void* storage) {
  const uint32_t m = n / 2;
  auto* p = static_cast<uint8_t*>(storage);
  t->n = n;
  t->m = m;
  t->bit_reverse = reinterpret_cast<uint16_t*>(p);
  p += (m * sizeof(uint16_t) + 3) / 4 * 4;
  t->kernels = MakeAudioKernels(CpuFlags());
  t->fft_twiddle_re = reinterpret_cast<float*>(p);
  t->fft_twiddle_im = t->fft_twiddle_re + m;
  t->half_twiddle_re = t->fft_twiddle_im + m;
  t->half_twiddle_im = t->half_twiddle_re + m;
  t->dct_twiddle_re = t->half_twiddle_im + m;
  t->dct_twiddle_im = t->dct_twiddle_re + m + 1;
  t->spectrum = t->dct_twiddle_im + m + 1;
  t->fft_re = t->spectrum + 2 * (m + 1);
  t->fft_im = t->fft_re + m;
  const uint32_t bits = Log2(m);
  for (uint32_t k = 0; k < m; ++k) {
    uint32_t r = 0;
    for (uint32_t b = 0; b < bits; ++b) r |= ((k >> b) & 1) << (bits - 1 - b);
    t->bit_reverse[k] = static_cast<uint16_t>(r);
  }
  const long double pi = std::numbers::pi_v<long double>;
  t->fft_twiddle_re[0] = 1.0f;
  t->fft_twiddle_im[0] = 0.0f;
  for (uint32_t h = 1; h < m; h *= 2) {
    for (uint32_t k = 0; k < h; ++k) {
      long double a = pi * k / h;
      t->fft_twiddle_re[h + k] = static_cast<float>(std::cos(a));
      t->fft_twiddle_im[h + k] = static_cast<float>(std::sin(a));
    }
  }
  FillAngles(t->half_twiddle_re, t->half_twiddle_im, m, 2 * pi / n);
  FillAngles(t->dct_twiddle_re, t->dct_twiddle_im, m + 1, pi / (2 * n));
  std::memset(t->spectrum, 0, sizeof(float) * (2 * (m + 1) + 2 * m));
}

void InverseRealDft(const AudioTransform& t, float* __restrict values) {
  const uint32_t m = t.m;
  // The spectrum, the FFT arrays and values never overlap: restrict lets
  // the compiler vectorise the (de)interleaving loops.
  float* __restrict x_re = t.spectrum;
  float* __restrict x_im = x_re + m + 1;
  // X[0] = R0 / 2, X[m] = R[m] / 2, X[j] = (R[j] − i I[j]) / 2.
  x_re[0] = 0.5f * values[0];
  x_im[0] = 0.0f;
  for (uint32_t j = 1; j < m; ++j) {
    x_re[j] = 0.5f * values[2 * j];
    x_im[j] = -0.5f * values[2 * j + 1];
  }
  x_re[m] = 0.5f * values[1];
  x_im[m] = 0.0f;
  HermitianToReal(t);
  const float* __restrict z_re = t.fft_re;
  const float* __restrict z_im = t.fft_im;
  for (uint32_t i = 0; i < m; ++i) {
    values[2 * i] = z_re[i];
    values[2 * i + 1] = z_im[i];
  }
}

void InverseDct(const AudioTransform& t, float* values) {
  const uint32_t n = t.n, m = t.m;
  // X[0] = a0, X[k] = ½ e^{iπk/2N} (a[k] − i a[N−k]); the inverse real DFT of
  // X is v, and x[2i] = v[i], x[2i+1] = v[N−1−i].
  float* x_re = t.spectrum;
  float* x_im = x_re + m + 1;
  x_re[0] = values[0];
  x_im[0] = 0.0f;
  t.kernels.dct_spectrum(values, n, t.dct_twiddle_re, t.dct_twiddle_im, x_re, x_im);
  HermitianToReal(t);
  // v[2q] = Re z[q], v[2q + 1] = Im z[q]; x[2i] = v[i], x[2i + 1] = v[N − 1 − i].
  for (uint32_t i = 0; i < m; i += 2) {
    const uint32_t q = i / 2, r = m - 1 - q;
    values[2 * i] = t.fft_re[q];
    values[2 * i + 1] = t.fft_im[r];
    values[2 * i + 2] = t.fft_im[q];
    values[2 * i + 3] = t.fft_re[r];
  }
}

void ForwardRealDft(const AudioTransform& t, float* values) {
  const uint32_t n = t.n, m = t.m;
  float* x = t.spectrum;
  RealToHalfSpectrum(t, values, x);
  const float scale = 2.0f / static_cast<float>(n);
  values[0] = x[0] * scale;
  values[1] = x[2 * m] * scale;
  for (uint32_t j = 1; j < m; ++j) {
    values[2 * j] = x[2 * j] * scale;
    values[2 * j + 1] = -x[2 * j + 1] * scale;
  }
}

void ForwardDct(const AudioTransform& t, float* values) {
  const uint32_t n = t.n, m = t.m;
  float* x = t.spectrum;
  for (uint32_t i = 0; i < m; ++i) {
    x[i] = values[2 * i];
    x[n - 1 - i] = values[2 * i + 1];
  }
  RealToHalfSpectrum(t, x, x);
  // With P[k] = e^{−iπk/2N} V[k]: a[k] ∝ Re P[k] and a[N−k] ∝ −Im P[k].
  const float scale = 2.0f / static_cast<float>(n);
  values[0] = x[0] / static_cast<float>(n);
  for (uint32_t k = 1; k <= m; ++k) {
    float cr = t.dct_twiddle_re[k], ci = -t.dct_twiddle_im[k];
    float pr = x[2 * k] * cr - x[2 * k + 1] * ci;
    float pi = x[2 * k] * ci + x[2 * k + 1] * cr;
    values[k] = pr * scale;
    if (k < m) values[n - k] = -pi * scale;
  }
}

}  // namespace dova
