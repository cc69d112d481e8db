/*
 * Implements the plain pattern and residue arithmetic and chooses a kernel table by processor
 * flags. The SSE2 table starts as a copy of the plain one and lets FillSse2CandidateKernels
 * replace entries; on builds that are not x86 that fill changes nothing, so both tables are the
 * same. Both tables are built once, on the first call.
 */
#include "enc/candidate_kernels.h"

#include <cstdlib>

#include "base/cpu.h"

namespace dova {
namespace {

void PatternColoursPlain(const uint8_t in[64], int colours[2]) {
  int sum = 0;
  for (int i = 0; i < 64; ++i) sum += in[i];
  int threshold = (sum + 32) >> 6;
  int c1 = threshold, c2 = threshold;
  for (int iteration = 0; iteration < 2; ++iteration) {
    int s[2] = {}, n[2] = {};
    for (int i = 0; i < 64; ++i) {
      int k = in[i] > threshold;
      s[k] += in[i];
      ++n[k];
    }
    c1 = n[0] ? (s[0] + n[0] / 2) / n[0] : threshold;
    c2 = n[1] ? (s[1] + n[1] / 2) / n[1] : threshold;
    threshold = (c1 + c2) / 2;
  }
  colours[0] = c1;
  colours[1] = c2;
}

void DrawPatternPlain(const uint8_t in[64], uint8_t first, uint8_t second, uint8_t pattern[8], uint8_t recon[64]) {
  for (int r = 0; r < 8; ++r) {
    uint32_t b = 0;
    for (int k = 0; k < 8; ++k) {
      int v = in[r * 8 + k];
      // A tie goes to the first colour, so equal colours give an all-zero pattern.
      bool nearer = std::abs(v - second) < std::abs(v - first);
      b |= uint32_t{nearer} << k;
      recon[r * 8 + k] = nearer ? second : first;
    }
    pattern[r] = static_cast<uint8_t>(b);
  }
}

int QuantiseResiduePlain(const uint8_t src[64], const uint8_t pred[64], int level, int8_t residue[64],
                         uint8_t recon[64]) {
  // For example, level 3 gives step 8 and top 127 & ~7 = 120.
  const int step = 1 << level, top = 127 & ~(step - 1);
  int nonzero = 0;
  for (int i = 0; i < 64; ++i) {
    // Wrapping to a signed byte keeps small modular steps small: src 10 against pred 250 gives
    // +16, not -240.
    int d = static_cast<int8_t>(static_cast<uint8_t>(src[i] - pred[i]));
    int m = d < 0 ? -d : d;
    // Rounding the magnitude sends halves away from zero: at level 3, a magnitude of 4 becomes 8.
    m = ((m + step / 2) >> level) << level;
    if (m > top) m = top;
    residue[i] = static_cast<int8_t>(d < 0 ? -m : m);
    recon[i] = static_cast<uint8_t>(pred[i] + static_cast<uint8_t>(residue[i]));
    nonzero += m != 0;
  }
  return nonzero;
}

}  // namespace

void FillPlainCandidateKernels(CandidateKernels& k) {
  k.pattern_colours = PatternColoursPlain;
  k.draw_pattern = DrawPatternPlain;
  k.quantise_residue = QuantiseResiduePlain;
}

#if !(defined(__x86_64__) || defined(__i386__))
void FillSse2CandidateKernels(CandidateKernels&) {}
#endif

const CandidateKernels& CandidateKernelsFor(uint32_t cpu_flags) {
  static const CandidateKernels plain = [] {
    CandidateKernels k;
    FillPlainCandidateKernels(k);
    return k;
  }();
  static const CandidateKernels sse2 = [] {
    CandidateKernels k = plain;
    FillSse2CandidateKernels(k);
    return k;
  }();
  return cpu_flags & kCpuSse2 ? sse2 : plain;
}

}  // namespace dova
