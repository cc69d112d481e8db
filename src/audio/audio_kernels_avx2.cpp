// AVX2 versions of the audio kernels. Each computes the plain routine's
// operations in the same order on eight values at a time, so the results are
// bit-identical (this file is compiled without contraction into fused
// multiply-adds).
#include <immintrin.h>

#include "audio/audio_fft_pass.h"
#include "audio/audio_kernels.h"
#include "audio/audio_output.h"

namespace dova {

namespace {

// Transposes the 4 × 4 blocks held in each 128-bit half of r0 ... r3.
inline void Transpose4(__m256& r0, __m256& r1, __m256& r2, __m256& r3) {
  // Within each 128-bit half, the unpacks interleave rows 0 and 1 and rows 2 and 3, and the
  // shuffles (0x44 taking low pairs, 0xEE high pairs) gather them into columns, so both halves are
  // transposed independently.
  __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpackhi_ps(r0, r1);
  __m256 t2 = _mm256_unpacklo_ps(r2, r3), t3 = _mm256_unpackhi_ps(r2, r3);
  r0 = _mm256_shuffle_ps(t0, t2, 0x44);
  r1 = _mm256_shuffle_ps(t0, t2, 0xEE);
  r2 = _mm256_shuffle_ps(t1, t3, 0x44);
  r3 = _mm256_shuffle_ps(t1, t3, 0xEE);
}

// FftFirstPass on eight groups of four at once: after the transpose vector j
// holds value j of each group.
void FirstPass32(float* re, float* im) {
  // Each register holds two groups, one per 128-bit half (r0 holds groups 0 and 1); the low halves
  // of r0 ... r3 form one 4 × 4 block and the high halves another.
  __m256 r0 = _mm256_loadu_ps(re), r1 = _mm256_loadu_ps(re + 8);
  __m256 r2 = _mm256_loadu_ps(re + 16), r3 = _mm256_loadu_ps(re + 24);
  __m256 i0 = _mm256_loadu_ps(im), i1 = _mm256_loadu_ps(im + 8);
  __m256 i2 = _mm256_loadu_ps(im + 16), i3 = _mm256_loadu_ps(im + 24);
  Transpose4(r0, r1, r2, r3);
  Transpose4(i0, i1, i2, i3);
  __m256 b0r = _mm256_add_ps(r0, r1), b0i = _mm256_add_ps(i0, i1);
  __m256 b1r = _mm256_sub_ps(r0, r1), b1i = _mm256_sub_ps(i0, i1);
  __m256 b2r = _mm256_add_ps(r2, r3), b2i = _mm256_add_ps(i2, i3);
  __m256 b3r = _mm256_sub_ps(r2, r3), b3i = _mm256_sub_ps(i2, i3);
  r0 = _mm256_add_ps(b0r, b2r);
  i0 = _mm256_add_ps(b0i, b2i);
  r2 = _mm256_sub_ps(b0r, b2r);
  i2 = _mm256_sub_ps(b0i, b2i);
  r1 = _mm256_sub_ps(b1r, b3i);
  i1 = _mm256_add_ps(b1i, b3r);
  r3 = _mm256_add_ps(b1r, b3i);
  i3 = _mm256_sub_ps(b1i, b3r);
  // Transposing back returns each group's four results to their own consecutive positions before
  // the stores.
  Transpose4(r0, r1, r2, r3);
  Transpose4(i0, i1, i2, i3);
  _mm256_storeu_ps(re, r0);
  _mm256_storeu_ps(re + 8, r1);
  _mm256_storeu_ps(re + 16, r2);
  _mm256_storeu_ps(re + 24, r3);
  _mm256_storeu_ps(im, i0);
  _mm256_storeu_ps(im + 8, i1);
  _mm256_storeu_ps(im + 16, i2);
  _mm256_storeu_ps(im + 24, i3);
}

void FftAvx2(float* re, float* im, const float* twiddle_re, const float* twiddle_im, uint32_t m) {
  // FirstPass32 consumes 32 values at a time, so sizes 4, 8 and 16 use the scalar pass; any larger
  // power of two is a multiple of 32.
  if (m < 32) {
    FftFirstPass(re, im, 0, m);
  } else {
    for (uint32_t i = 0; i < m; i += 32) FirstPass32(re + i, im + i);
  }
  // The stage of half-length 4 fills only four lanes, so it uses 128-bit vectors. Its twiddles 4
  // ... 7 are the same for every span of eight, so they are loaded once. With m = 4 this stage is
  // skipped.
  if (m > 4) {
    const __m128 wr = _mm_loadu_ps(twiddle_re + 4), wi = _mm_loadu_ps(twiddle_im + 4);
    for (uint32_t s = 0; s < m; s += 8) {
      __m128 hr = _mm_loadu_ps(re + s + 4), hi = _mm_loadu_ps(im + s + 4);
      __m128 tr = _mm_sub_ps(_mm_mul_ps(hr, wr), _mm_mul_ps(hi, wi));
      __m128 ti = _mm_add_ps(_mm_mul_ps(hr, wi), _mm_mul_ps(hi, wr));
      __m128 ar = _mm_loadu_ps(re + s), ai = _mm_loadu_ps(im + s);
      _mm_storeu_ps(re + s, _mm_add_ps(ar, tr));
      _mm_storeu_ps(im + s, _mm_add_ps(ai, ti));
      _mm_storeu_ps(re + s + 4, _mm_sub_ps(ar, tr));
      _mm_storeu_ps(im + s + 4, _mm_sub_ps(ai, ti));
    }
  }
  // From h = 8 each half is a multiple of eight, so the inner loop needs no scalar tail.
  for (uint32_t h = 8; h < m; h *= 2) {
    for (uint32_t s = 0; s < m; s += 2 * h) {
      float* lr = re + s;
      float* li = im + s;
      float* hr = lr + h;
      float* hi = li + h;
      for (uint32_t k = 0; k < h; k += 8) {
        __m256 wr = _mm256_loadu_ps(twiddle_re + h + k), wi = _mm256_loadu_ps(twiddle_im + h + k);
        __m256 xr = _mm256_loadu_ps(hr + k), xi = _mm256_loadu_ps(hi + k);
        __m256 tr = _mm256_sub_ps(_mm256_mul_ps(xr, wr), _mm256_mul_ps(xi, wi));
        __m256 ti = _mm256_add_ps(_mm256_mul_ps(xr, wi), _mm256_mul_ps(xi, wr));
        __m256 ar = _mm256_loadu_ps(lr + k), ai = _mm256_loadu_ps(li + k);
        _mm256_storeu_ps(lr + k, _mm256_add_ps(ar, tr));
        _mm256_storeu_ps(li + k, _mm256_add_ps(ai, ti));
        _mm256_storeu_ps(hr + k, _mm256_sub_ps(ar, tr));
        _mm256_storeu_ps(hi + k, _mm256_sub_ps(ai, ti));
      }
    }
  }
}

// values[i + 7], ..., values[i].
inline __m256 LoadReversed(const float* values) {
  // Lane i takes source lane 7 − i.
  return _mm256_permutevar8x32_ps(_mm256_loadu_ps(values), _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0));
}

void DctSpectrumAvx2(const float* values, uint32_t n, const float* twiddle_re, const float* twiddle_im,
                     float* x_re, float* x_im) {
  const uint32_t end = n / 2 + 1;
  const __m256 half = _mm256_set1_ps(0.5f), minus_half = _mm256_set1_ps(-0.5f);
  uint32_t k = 1;
  // Whole blocks of eight k while they fit below end; the rest goes to the scalar range.
  for (; k + 8 <= end; k += 8) {
    __m256 ar = _mm256_mul_ps(half, _mm256_loadu_ps(values + k));
    // values[n − k] for the eight k: the load starts at n − k − 7 and is reversed, so with k = 1
    // it reads values[n − 8 ... n − 1] and lane 0 gets values[n − 1].
    __m256 ai = _mm256_mul_ps(minus_half, LoadReversed(values + n - k - 7));
    __m256 cr = _mm256_loadu_ps(twiddle_re + k), ci = _mm256_loadu_ps(twiddle_im + k);
    _mm256_storeu_ps(x_re + k, _mm256_sub_ps(_mm256_mul_ps(ar, cr), _mm256_mul_ps(ai, ci)));
    _mm256_storeu_ps(x_im + k, _mm256_add_ps(_mm256_mul_ps(ar, ci), _mm256_mul_ps(ai, cr)));
  }
  DctSpectrumRange(values, n, twiddle_re, twiddle_im, x_re, x_im, k, end);
}

void HermitianAvx2(const float* x_re, const float* x_im, const float* twiddle_re, const float* twiddle_im,
                   float* z_re, float* z_im, uint32_t m) {
  uint32_t k = 0;
  for (; k + 8 <= m; k += 8) {
    __m256 ar = _mm256_loadu_ps(x_re + k), ai = _mm256_loadu_ps(x_im + k);
    // x[m − k] down to x[m − k − 7] are loaded the same way: with k = 0 the load covers x[m − 7
    // ... m], so lane 0 holds x[m].
    __m256 br = LoadReversed(x_re + m - k - 7), bi = LoadReversed(x_im + m - k - 7);
    __m256 er = _mm256_add_ps(ar, br), ei = _mm256_sub_ps(ai, bi);
    __m256 dr = _mm256_sub_ps(ar, br), di = _mm256_add_ps(ai, bi);
    __m256 wr = _mm256_loadu_ps(twiddle_re + k), wi = _mm256_loadu_ps(twiddle_im + k);
    __m256 odd_r = _mm256_sub_ps(_mm256_mul_ps(dr, wr), _mm256_mul_ps(di, wi));
    __m256 odd_i = _mm256_add_ps(_mm256_mul_ps(dr, wi), _mm256_mul_ps(di, wr));
    _mm256_storeu_ps(z_re + k, _mm256_sub_ps(er, odd_i));
    _mm256_storeu_ps(z_im + k, _mm256_add_ps(ei, odd_r));
  }
  HermitianRange(x_re, x_im, twiddle_re, twiddle_im, z_re, z_im, m, k, m);
}

// AudioSampleFromValue on eight values: the product is exact in double
// precision, max/min clip (a NaN takes the lower bound, as in the plain
// routine) and the conversion rounds to nearest, ties to even.
inline __m128i Samples8(const float* values, __m256d scale) {
  const __m256d lo = _mm256_set1_pd(-32768.0), hi = _mm256_set1_pd(32767.0);
  __m128 v = _mm_loadu_ps(values), w = _mm_loadu_ps(values + 4);
  // Widening to double before multiplying keeps the product exact, since a float times a float
  // fits in a double's mantissa.
  __m256d a = _mm256_mul_pd(_mm256_cvtps_pd(v), scale);
  __m256d b = _mm256_mul_pd(_mm256_cvtps_pd(w), scale);
  a = _mm256_min_pd(_mm256_max_pd(a, lo), hi);
  b = _mm256_min_pd(_mm256_max_pd(b, lo), hi);
  // The values already lie in 16-bit range, so the saturating pack changes none of them and only
  // narrows them, with a's four samples before b's.
  return _mm_packs_epi32(_mm256_cvtpd_epi32(a), _mm256_cvtpd_epi32(b));
}

void ConvertMonoAvx2(const float* values, uint32_t count, float scale, int16_t* out) {
  const __m256d s = _mm256_set1_pd(scale);
  uint32_t i = 0;
  // Eight samples per store; whatever is left below a multiple of eight finishes in the scalar
  // loop.
  for (; i + 8 <= count; i += 8) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), Samples8(values + i, s));
  for (; i < count; ++i) out[i] = AudioSampleFromValue(values[i], scale);
}

void ConvertStereoAvx2(const float* left, const float* right, uint32_t count, float scale, int16_t* out) {
  const __m256d s = _mm256_set1_pd(scale);
  uint32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    __m128i l = Samples8(left + i, s), r = Samples8(right + i, s);
    // unpacklo pairs samples 0 ... 3 of each channel as left, right, left, right, and unpackhi
    // pairs samples 4 ... 7, so eight frames fill sixteen outputs from out + 2i.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_unpacklo_epi16(l, r));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 8), _mm_unpackhi_epi16(l, r));
  }
  for (; i < count; ++i) {
    out[2 * i] = AudioSampleFromValue(left[i], scale);
    out[2 * i + 1] = AudioSampleFromValue(right[i], scale);
  }
}

}  // namespace

// All five entries are overwritten; the plain table remains only where MakeAudioKernels skips this
// call.
void FillAudioKernelsAvx2(AudioKernels* k) {
  k->fft = FftAvx2;
  k->dct_spectrum = DctSpectrumAvx2;
  k->hermitian = HermitianAvx2;
  k->convert_mono = ConvertMonoAvx2;
  k->convert_stereo = ConvertStereoAvx2;
}

}  // namespace dova
