// The scalar forms of the audio FFT's passes, shared by the plain and the
// vector kernels (which use them for sizes and tails too short for a vector) (an unnamed namespace gives each file its own
// copy, compiled with that file's flags).
#pragma once
#include <cstdint>

namespace dova {
namespace {

// Groups of four bit-reversed values from index begin to end: two radix-2
// stages whose twiddles are 1 and i, so only additions remain.
inline void FftFirstPass(float* re, float* im, uint32_t begin, uint32_t end) {
  for (uint32_t i = begin; i < end; i += 4) {
    float b0r = re[i] + re[i + 1], b0i = im[i] + im[i + 1];
    float b1r = re[i] - re[i + 1], b1i = im[i] - im[i + 1];
    float b2r = re[i + 2] + re[i + 3], b2i = im[i + 2] + im[i + 3];
    float b3r = re[i + 2] - re[i + 3], b3i = im[i + 2] - im[i + 3];
    re[i] = b0r + b2r;
    im[i] = b0i + b2i;
    re[i + 2] = b0r - b2r;
    im[i + 2] = b0i - b2i;
    re[i + 1] = b1r - b3i;  // b1 + i·b3
    im[i + 1] = b1i + b3r;
    re[i + 3] = b1r + b3i;  // b1 − i·b3
    im[i + 3] = b1i - b3r;
  }
}

// AudioKernels::dct_spectrum for k = begin ... end − 1.
inline void DctSpectrumRange(const float* values, uint32_t n, const float* twiddle_re, const float* twiddle_im,
                             float* x_re, float* x_im, uint32_t begin, uint32_t end) {
  for (uint32_t k = begin; k < end; ++k) {
    float ar = 0.5f * values[k], ai = -0.5f * values[n - k];
    float cr = twiddle_re[k], ci = twiddle_im[k];
    x_re[k] = ar * cr - ai * ci;
    x_im[k] = ar * ci + ai * cr;
  }
}

// AudioKernels::hermitian for k = begin ... end − 1.
inline void HermitianRange(const float* x_re, const float* x_im, const float* twiddle_re, const float* twiddle_im,
                           float* z_re, float* z_im, uint32_t m, uint32_t begin, uint32_t end) {
  for (uint32_t k = begin; k < end; ++k) {
    float ar = x_re[k], ai = x_im[k];
    float br = x_re[m - k], bi = x_im[m - k];  // B = br − i·bi
    float er = ar + br, ei = ai - bi;
    float dr = ar - br, di = ai + bi;
    float wr = twiddle_re[k], wi = twiddle_im[k];
    float odd_r = dr * wr - di * wi, odd_i = dr * wi + di * wr;
    z_re[k] = er - odd_i;  // E + i·O
    z_im[k] = ei + odd_r;
  }
}

}  // namespace
}  // namespace dova
