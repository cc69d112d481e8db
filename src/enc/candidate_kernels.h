// The sample arithmetic of the pattern and residue block candidates. The
// plain routines define the results; every tier must equal them bit for bit.
#pragma once
#include <cstdint>

namespace dova {

struct CandidateKernels {
  // The two colours of a pattern block (8x8, stride 8): from the rounded
  // mean as threshold, twice: the rounded means of the samples not above and
  // above it (the threshold where a side is empty), the threshold becoming
  // their average. colours[0] <= colours[1].
  void (*pattern_colours)(const uint8_t in[64], int colours[2]);
  // A sample takes the second colour when it is strictly nearer to it than
  // to the first: bit k of pattern[r] is set for sample (k, r), and recon
  // holds the colours drawn.
  void (*draw_pattern)(const uint8_t in[64], uint8_t first, uint8_t second, uint8_t pattern[8], uint8_t recon[64]);
  // The residue of src against pred at a level (0 to 6): each difference,
  // taken modulo 256 as a signed byte, rounded to the nearest multiple of
  // 1 << level (halves away from zero), magnitudes capped at 127 rounded
  // down to that multiple. Writes the residue (raster order) and pred plus
  // residue modulo 256; returns how many values are non-zero.
  int (*quantise_residue)(const uint8_t src[64], const uint8_t pred[64], int level, int8_t residue[64],
                          uint8_t recon[64]);
};

// The table for the given processor tiers (base/cpu.h).
const CandidateKernels& CandidateKernelsFor(uint32_t cpu_flags);

// The tiers, for tests and for the table.
void FillPlainCandidateKernels(CandidateKernels& k);
void FillSse2CandidateKernels(CandidateKernels& k);

}  // namespace dova
