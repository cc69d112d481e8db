#include "enc/block_candidates.h"

#include <cstring>

#include "enc/bit_log.h"
#include "enc/coefficient_bits.h"
#include "enc/coefficient_writer.h"
#include "enc/forward_transform.h"
#include "enc/stream_writer.h"
#include "video/inverse_transform.h"
#include "video/quant_tables.h"
#include "video/scan_orders.h"

namespace dova {

void RateModel::From(const SymbolCosts& c, bool old_revision) {
  for (int v = 0; v < 16; ++v) {
    type[v] = c.length[kCoderBlockTypes][v];
    scaled[v] = c.length[kCoderScaledTypes][v];
    motion_x[v] = c.length[kCoderMotionX][v];
    motion_y[v] = c.length[kCoderMotionY][v];
    run[v] = c.length[kCoderRunLengths][v];
  }
  for (int v = 0; v < 256; ++v) {
    uint32_t raw = RawColour(static_cast<uint32_t>(v), old_revision) & 255;
    // Colours of a block mostly share their high nibble with the colour before.
    colour[v] = c.length[kCoderHighNibble + (raw >> 4)][raw >> 4] + c.length[kCoderColours][raw & 15];
    pattern[v] = c.length[kCoderPatterns][v & 15] + c.length[kCoderPatterns][v >> 4];
  }
}

namespace {
constexpr float kContinuedTypeBits = 0.4f;
constexpr float kInterAcRounding = 0.3f;
constexpr float kBrokenRunBits = 1.0f;
}  // namespace

float CandidateContext::TypeBits(const BlockChoice& c) const {
  if (c.scaled) return 2 * rate->type[kTypeScaled] + rate->scaled[c.type];
  // Types are sent as runs (a value, then repeat symbols), so continuing the
  // type of the block to the left costs a fraction of a bit and breaking a
  // run costs the new value and, later, the restart of the old one.
  if (c.type == previous_type) return kContinuedTypeBits;
  return rate->type[c.type] + kBrokenRunBits;
}

float DcBits(int32_t value, int32_t previous) {
  int32_t d = value - previous;
  uint32_t m = d < 0 ? 0u - static_cast<uint32_t>(d) : static_cast<uint32_t>(d);
  float bits = 0.6f;
  while (m) {
    bits += 1;
    m >>= 1;
  }
  return bits + (d != 0);
}

void Score(const CandidateContext& ctx, BlockChoice& c, uint32_t sse, float value_bits) {
  c.sse = sse;
  c.bits = value_bits + ctx.TypeBits(c);
  c.cost = sse + static_cast<double>(ctx.lambda) * c.bits;
}

void TryFill(const CandidateContext& ctx, const uint8_t in[64], const BlockTarget& t, BlockChoice& out) {
  int sum = 0;
  for (int i = 0; i < 64; ++i) sum += in[i];
  uint8_t colour = ctx.Colour((sum + 32) >> 6);
  out.type = kTypeFill;
  out.colour[0] = colour;
  std::memset(out.recon, colour, 64);
  Score(ctx, out, ctx.Sse(t, out.recon), ctx.rate->colour[colour]);
}

void TryPattern(const CandidateContext& ctx, const uint8_t in[64], const BlockTarget& t, BlockChoice& out) {
  int colours[2];
  ctx.candidate->pattern_colours(in, colours);
  out.type = kTypePattern;
  out.colour[0] = ctx.Colour(colours[0]);
  out.colour[1] = ctx.Colour(colours[1]);
  ctx.candidate->draw_pattern(in, out.colour[0], out.colour[1], out.pattern, out.recon);
  float bits = ctx.rate->colour[out.colour[0]] + ctx.rate->colour[out.colour[1]];
  for (int r = 0; r < 8; ++r) bits += ctx.rate->pattern[out.pattern[r]];
  Score(ctx, out, ctx.Sse(t, out.recon), bits);
}

void TryRaw(const CandidateContext& ctx, const uint8_t in[64], const BlockTarget& t, BlockChoice& out) {
  out.type = kTypeRaw;
  float bits = 0;
  for (int i = 0; i < 64; ++i) {
    out.values[i] = ctx.Colour(in[i]);
    out.recon[i] = out.values[i];
    bits += ctx.rate->colour[out.values[i]];
  }
  Score(ctx, out, ctx.Sse(t, out.recon), bits);
}

float SegmentRun(const CandidateContext& ctx, const uint8_t v[64], float limit, BlockChoice& c) {
  float bits = 4;  // scan order
  int i = 0;
  c.segment_count = 0;
  while (i < 63 && bits < limit) {
    int len = 1;
    while (i + len < 64 && len < 16 && v[i + len] == v[i]) ++len;
    bool single = len >= 2;
    if (!single) {
      len = 0;
      while (i + len < 64 && len < 16 && !(i + len + 1 < 64 && v[i + len + 1] == v[i + len])) ++len;
      if (len == 0) len = 1;
    }
    c.segment_length[c.segment_count] = static_cast<uint8_t>(len);
    c.segment_single[c.segment_count] = single;
    ++c.segment_count;
    bits += 1 + ctx.rate->run[len - 1];
    if (single) {
      bits += ctx.rate->colour[v[i]];
    } else {
      for (int k = i; k < i + len; ++k) bits += ctx.rate->colour[v[k]];
    }
    i += len;
  }
  if (i == 63) bits += ctx.rate->colour[v[63]];
  return bits;
}

bool TryRun(const CandidateContext& ctx, const uint8_t in[64], const BlockTarget& t, double against,
            BlockChoice& out) {
  uint8_t colours[64];
  bool seen[256] = {};
  int distinct = 0;
  for (int i = 0; i < 64; ++i) {
    colours[i] = ctx.Colour(in[i]);
    if (!seen[colours[i]]) {
      seen[colours[i]] = true;
      if (++distinct > 4) return false;
    }
  }
  // The reconstruction is the same for every scan order, so only the bits
  // decide; a scan whose bits would bring the cost to `against` cannot win.
  out.type = kTypeRun;
  const uint32_t sse = ctx.Sse(t, colours);
  const float type_bits = ctx.TypeBits(out);
  float best_bits = 1e30f;
  if (against < 1e300) {
    double room = (against - sse) / ctx.lambda - type_bits;
    if (room <= 4) return false;
    // A hair over the exact limit, so rounding never drops a winner.
    if (room < 1e6) best_bits = static_cast<float>(room * 1.0001 + 0.01);
  }
  const float limit = best_bits;
  BlockChoice trial;
  for (int s = 0; s < 16; ++s) {
    uint8_t along[64];
    for (int k = 0; k < 64; ++k) along[k] = colours[kRunScanOrders[s][k]];
    float bits = SegmentRun(ctx, along, best_bits, trial);
    if (bits < best_bits) {
      best_bits = bits;
      out.scan = static_cast<uint8_t>(s);
      out.segment_count = trial.segment_count;
      std::memcpy(out.segment_length, trial.segment_length, sizeof out.segment_length);
      std::memcpy(out.segment_single, trial.segment_single, sizeof out.segment_single);
      std::memcpy(out.values, along, 64);
    }
  }
  if (best_bits >= limit) return false;
  std::memcpy(out.recon, colours, 64);
  Score(ctx, out, sse, best_bits);
  return true;
}

namespace {

void ToCodingOrder(const int16_t raster[64], int16_t coding[64]) {
  for (int k = 0; k < 64; ++k) coding[k] = raster[kCoefficientOrder[k]];
}

// Writes the transform output into recon (modulo 256), as the decoder does.
void Reconstruct(const int16_t raster[64], const int32_t* factors, const uint8_t* pred, uint8_t recon[64]) {
  if (pred)
    InverseTransformAdd(recon, 8, raster, factors, pred);
  else
    InverseTransformPut(recon, 8, raster, factors);
}

// Moves AC coefficients towards zero wherever the bits saved are worth more
// than the error added (distortion measured on the orthonormal DCT, which
// the inverse transform matches closely), from the highest coding position
// down. A coefficient's bits depend only on its magnitude's top bit, so only
// a power of two (1 to zero included) can save any by shrinking; one that
// shrinks to another power of two is tried again. Dense blocks stop after
// most_trims tries (the highest positions pay most often). Returns the bits
// of the coefficients.
uint32_t TrimLevels(const ForwardKernels& k, const float dct[64], const float* inverse_step, float lambda,
                    int most_trims, int16_t raster[64], int16_t coding[64]) {
  ToCodingOrder(raster, coding);
  CoefficientBitCount count(coding, k);
  uint32_t bits = count.Bits();
  int trials = 0;
  for (int k = 63; k >= 1 && trials < most_trims; --k) {
    const int pos = kCoefficientOrder[k];
    const float step = 1.0f / inverse_step[pos];
    for (;;) {
      const int16_t c = coding[k];
      const int magnitude = c < 0 ? -c : c;
      if (magnitude == 0 || (magnitude & (magnitude - 1)) != 0) break;
      const int16_t smaller = static_cast<int16_t>(c > 0 ? c - 1 : c + 1);
      const float kept = dct[pos] - c * step, trimmed = dct[pos] - smaller * step;
      ++trials;
      const uint32_t fewer = count.BitsIfShrunk(k, bits);
      if (trimmed * trimmed - kept * kept >= lambda * (static_cast<float>(bits) - static_cast<float>(fewer))) break;
      count.Change(k, smaller);
      coding[k] = smaller;
      raster[pos] = smaller;
      bits = fewer;
    }
  }
  return bits;
}

// True when a transform candidate surely costs at least `against`: its error,
// measured on the orthonormal DCT, is close to the reconstruction's (which
// adds the rounding of the inverse transform), so three quarters of it with
// the known bits is a safe floor, found before the inverse transform runs.
bool TransformLoses(const CandidateContext& ctx, const BlockChoice& c, const float dct[64],
                    const float* inverse_step, const int16_t raster[64], float bits, double against) {
  if (against >= 1e300) return false;
  double least = static_cast<double>(ctx.lambda) * (bits + ctx.TypeBits(c));
  if (least >= against) return true;
  float error = 0;
  for (int i = 0; i < 64; ++i) {
    float d = dct[i] - raster[i] / inverse_step[i];
    error += d * d;
  }
  return least + 0.75 * error >= against;
}

}  // namespace

void TryIntra(const CandidateContext& ctx, const uint8_t in[64], int q, const BlockTarget& t, double against,
              BlockChoice& out) {
  int16_t samples[64];
  for (int i = 0; i < 64; ++i) samples[i] = in[i];
  float dct[64];
  ctx.forward->forward_dct(samples, dct);
  int16_t raster[64];
  const float* inverse_step = InverseSteps(false, q);
  Quantise(*ctx.forward, dct, inverse_step, 0.5f, 0.45f, 0, 2047, raster);
  out.type = kTypeIntra;
  out.q = static_cast<uint8_t>(q);
  // A scaled area's coefficient stands for a 2x2 square of each sample, so
  // an error in it costs four times its weight on the half-resolution block.
  const float lambda = t.scaled ? ctx.lambda / 4 : ctx.lambda;
  uint32_t coefficient_bits =
      TrimLevels(*ctx.forward, dct, inverse_step, lambda, ctx.most_trims, raster, out.coefficients);
  float bits = coefficient_bits + 4 + DcBits(raster[0], ctx.last_intra_dc);
  out.cost = 1e300;
  if (!t.scaled && TransformLoses(ctx, out, dct, inverse_step, raster, bits, against)) return;
  Reconstruct(raster, GetQuantTables().intra[q], nullptr, out.recon);
  Score(ctx, out, ctx.Sse(t, out.recon), bits);
}

void TryMotion(const CandidateContext& ctx, const uint8_t src[64], const uint8_t pred[64], int mx, int my,
               BlockChoice& out) {
  out.type = kTypeMotion;
  out.mx = static_cast<int8_t>(mx);
  out.my = static_cast<int8_t>(my);
  std::memcpy(out.recon, pred, 64);
  BlockTarget t{src, false};
  Score(ctx, out, ctx.Sse(t, pred), ctx.rate->Motion(mx, my));
}

void TryInter(const CandidateContext& ctx, const uint8_t src[64], const uint8_t pred[64], int mx, int my, int q,
              double against, BlockChoice& out) {
  int16_t diff[64];
  for (int i = 0; i < 64; ++i) diff[i] = static_cast<int16_t>(src[i] - pred[i]);
  float dct[64];
  ctx.forward->forward_dct(diff, dct);
  int16_t raster[64];
  const float* inverse_step = InverseSteps(true, q);
  // What the prediction leaves is largely noise (film grain, sensor noise):
  // its small coefficients cost bits and bring little, so they round
  // towards zero more than an intra block's.
  Quantise(*ctx.forward, dct, inverse_step, 0.5f, kInterAcRounding, -1023, 1023, raster);
  out.type = kTypeInter;
  out.q = static_cast<uint8_t>(q);
  out.mx = static_cast<int8_t>(mx);
  out.my = static_cast<int8_t>(my);
  uint32_t coefficient_bits =
      TrimLevels(*ctx.forward, dct, inverse_step, ctx.lambda, ctx.most_trims, raster, out.coefficients);
  float bits = ctx.rate->Motion(mx, my) + coefficient_bits + 4 + DcBits(raster[0], ctx.last_inter_dc);
  out.cost = 1e300;
  if (TransformLoses(ctx, out, dct, inverse_step, raster, bits, against)) return;
  Reconstruct(raster, GetQuantTables().inter[q], pred, out.recon);
  BlockTarget t{src, false};
  Score(ctx, out, ctx.Sse(t, out.recon), bits);
}

void TryResidue(const CandidateContext& ctx, const uint8_t src[64], const uint8_t pred[64], int mx, int my,
                int level, double against, BlockChoice& out) {
  int8_t raster[64];  // the residue in raster order
  const int nonzero = ctx.candidate->quantise_residue(src, pred, level, raster, out.recon);
  out.type = kTypeResidue;
  out.cost = 1e300;
  if (nonzero == 0) return;
  uint32_t sse = ctx.distance->block_sse(src, out.recon);
  // Limit and width fields, and per value at least its sign and one flag of
  // its own: a bound that spares the exact count where it cannot win.
  float motion_bits = ctx.rate->Motion(mx, my);
  float least = motion_bits + 10 + 2 * static_cast<float>(nonzero) + ctx.rate->type[kTypeResidue];
  if (sse + static_cast<double>(ctx.lambda) * least >= against) return;
  for (int k = 0; k < 64; ++k) out.residue[k] = raster[kCoefficientOrder[k]];
  int bits = ResidueCost(out.residue);
  if (bits < 0) return;
  out.mx = static_cast<int8_t>(mx);
  out.my = static_cast<int8_t>(my);
  Score(ctx, out, sse, motion_bits + static_cast<float>(bits));
}

}  // namespace dova
