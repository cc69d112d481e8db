// Rate-distortion evaluation of the block types for one 8x8 block (or one
// scaled area, coded at half resolution): each Try* fills a BlockChoice with
// its values, reconstruction (exactly as the decoder builds it) and cost.
#pragma once
#include <cstdint>

#include "enc/block_choice.h"
#include "enc/candidate_kernels.h"
#include "enc/distance_kernels.h"
#include "enc/forward_kernels.h"
#include "enc/plane_values.h"

namespace dova {

// Bits of the stream values of one plane, from the coders' estimated lengths.
struct RateModel {
  float type[16], scaled[16], colour[256], pattern[256], motion_x[16], motion_y[16], run[16];
  void From(const SymbolCosts& costs, bool old_revision);
  float Motion(int mx, int my) const {
    return motion_x[mx < 0 ? -mx : mx] + (mx != 0) + motion_y[my < 0 ? -my : my] + (my != 0);
  }
};

// What a block is compared against: 8x8 source samples, or for a scaled area
// the 16x16 source samples (the 8x8 candidate is shown as 2x2 squares).
struct BlockTarget {
  const uint8_t* samples;  // 64 or 256, stride 8 or 16
  bool scaled;
};

struct CandidateContext {
  const RateModel* rate;
  const DistanceKernels* distance;
  const ForwardKernels* forward;
  const CandidateKernels* candidate;
  float lambda;
  bool old_revision;
  int16_t last_intra_dc;
  int16_t last_inter_dc;
  int previous_type = -1;  // type of the block to the left in the same row, or -1
  int most_trims = 16;     // tries per block at shrinking coefficients
  // Bits of the block's type entries: the plain type (cheap when it continues
  // previous_type), or for scaled areas the two type entries plus the sub-type.
  float TypeBits(const BlockChoice& c) const;
  // Squared error of a candidate's reconstruction against the target.
  uint32_t Sse(const BlockTarget& t, const uint8_t recon[64]) const {
    return t.scaled ? distance->scaled_sse(t.samples, recon) : distance->block_sse(t.samples, recon);
  }
  uint8_t Colour(int v) const {
    v = v < 0 ? 0 : v > 255 ? 255 : v;
    return static_cast<uint8_t>(old_revision && v == 0 ? 1 : v);
  }
};

float DcBits(int32_t value, int32_t previous);

// Content candidates (need no reference): in is the 8x8 content to code
// (the source block, or the scaled area's half-resolution samples).
void TryFill(const CandidateContext& ctx, const uint8_t in[64], const BlockTarget& t, BlockChoice& out);
void TryPattern(const CandidateContext& ctx, const uint8_t in[64], const BlockTarget& t, BlockChoice& out);
void TryRaw(const CandidateContext& ctx, const uint8_t in[64], const BlockTarget& t, BlockChoice& out);
// Run blocks: the best of the sixteen scan orders for exact colours; false
// when the block has too many distinct colours to pay or surely costs at
// least `against` (out is then not a valid choice).
bool TryRun(const CandidateContext& ctx, const uint8_t in[64], const BlockTarget& t, double against,
            BlockChoice& out);
// Transform blocks (intra, and inter below): out.cost stays 1e300 when the
// block surely costs at least `against` (1e300: always scored).
void TryIntra(const CandidateContext& ctx, const uint8_t in[64], int q, const BlockTarget& t, double against,
              BlockChoice& out);

// Reference candidates for an 8x8 block; pred is the motion block (stride 8).
void TryMotion(const CandidateContext& ctx, const uint8_t src[64], const uint8_t pred[64], int mx, int my,
               BlockChoice& out);
void TryInter(const CandidateContext& ctx, const uint8_t src[64], const uint8_t pred[64], int mx, int my, int q,
              double against, BlockChoice& out);
// Residue blocks: out.cost stays 1e300 when the residue is empty, cannot be
// coded, or surely costs at least `against`.
void TryResidue(const CandidateContext& ctx, const uint8_t src[64], const uint8_t pred[64], int mx, int my,
                int level, double against, BlockChoice& out);

// Finishes a choice: bits (type entries included) and cost.
void Score(const CandidateContext& ctx, BlockChoice& c, uint32_t sse, float value_bits);

// Run segments of a block whose colours along the scan are given: the greedy
// split into single-colour runs and lists of colours; returns their bits, or
// some count of at least `limit` once they reach it.
float SegmentRun(const CandidateContext& ctx, const uint8_t scan_values[64], float limit, BlockChoice& c);

}  // namespace dova
