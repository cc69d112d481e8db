// The first two stages of the audio FFT as one radix-4 pass, shared by the
// plain and the vector kernels (an unnamed namespace gives each file its own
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

}  // namespace
}  // namespace dova
