/*
 * Encodes a plane in 16x16 areas, strip by strip. For each area the chooser decides up to four 8x8
 * blocks, then may take a scaled choice whose price beats their summed cost. The winner is emitted
 * into the two block rows' values, its reconstruction is drawn into the target, and the per-block
 * vectors are written back for the next frame. At the end of the plane the rows are handed to the
 * stream writer.
 */
#include "enc/plane_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/cpu.h"
#include "enc/coefficient_writer.h"
#include "video/scan_orders.h"

namespace dova {
void PlaneStats::Merge(const PlaneStats& o) {
  for (int i = 0; i < 16; ++i) {
    blocks[i] += o.blocks[i];
    scaled[i] += o.scaled[i];
    // A scan order counts as used when either side used it.
    scan[i] |= o.scan[i];
  }
  forms.Merge(o.forms);
}

void PlaneEncoder::Emit(const BlockChoice& c, RowValues& row, RowValues* lower) {
  auto colour = [&](uint8_t v) { row.bytes[kColours].push_back(v); };
  auto motion = [&] {
    row.bytes[kMotionY].push_back(static_cast<uint8_t>(c.my));
    row.bytes[kMotionX].push_back(static_cast<uint8_t>(c.mx));
  };
  // A scaled choice spans both block rows, so its type marker goes into both rows' type streams
  // and lower must then be non-null; the rest of its values go to the upper row only.
  if (c.scaled) {
    row.bytes[kBlockTypes].push_back(kTypeScaled);
    lower->bytes[kBlockTypes].push_back(kTypeScaled);
    row.bytes[kScaledTypes].push_back(c.type);
  } else {
    row.bytes[kBlockTypes].push_back(c.type);
  }
  switch (c.type) {
    case kTypeMotion:
      // A scaled motion choice writes no vector here, nor do the scaled residue and inter cases
      // below.
      if (!c.scaled) motion();
      break;
    case kTypeRun: {
      row.bits.PutBits(c.scan, 4);
      int i = 0;
      for (int s = 0; s < c.segment_count; ++s) {
        int len = c.segment_length[s];
        row.bits.PutBit(c.segment_single[s] ? 1 : 0);
        // Each segment gets one flag bit: a single segment stores one colour and then its length,
        // any other stores its length and then one colour per value. Lengths are stored less one.
        if (c.segment_single[s]) {
          colour(c.values[i]);
          row.bytes[kRunLengths].push_back(static_cast<uint8_t>(len - 1));
        } else {
          row.bytes[kRunLengths].push_back(static_cast<uint8_t>(len - 1));
          for (int k = i; k < i + len; ++k) colour(c.values[k]);
        }
        i += len;
      }
      // When the segments cover exactly 63 values, the last colour is written on its own; for
      // example, segments of 10 and 53 end with i at 63.
      if (i == 63) colour(c.values[63]);
      stats_->scan[c.scan] = true;
      break;
    }
    case kTypeResidue:
      if (c.scaled) break;
      motion();
      WriteResidue(row.bits, c.residue);
      break;
    case kTypeIntra:
      row.dc[0].push_back(c.coefficients[0]);
      WriteCoefficients(row.bits, c.coefficients);
      row.bits.PutBits(c.q, 4);
      // The context keeps this DC for the blocks chosen after this one.
      ctx_.last_intra_dc = c.coefficients[0];
      break;
    case kTypeFill:
      colour(c.colour[0]);
      break;
    case kTypeInter:
      if (c.scaled) break;
      motion();
      row.dc[1].push_back(c.coefficients[0]);
      WriteCoefficients(row.bits, c.coefficients);
      row.bits.PutBits(c.q, 4);
      ctx_.last_inter_dc = c.coefficients[0];
      break;
    case kTypePattern:
      colour(c.colour[0]);
      colour(c.colour[1]);
      for (uint8_t p : c.pattern) row.bytes[kPatterns].push_back(p);
      break;
    case kTypeRaw:
      for (uint8_t v : c.values) colour(v);
      break;
    default:
      break;
  }
  // Encode also adds four to blocks[kTypeScaled] for each scaled area.
  if (c.scaled)
    ++stats_->scaled[c.type];
  else
    ++stats_->blocks[c.type];
}

// Writes a choice's reconstruction into the target plane.
void PlaneEncoder::Place(const BlockChoice& c, int x, int y) {
  uint8_t* dst = job_.target + size_t(y) * job_.stride + x;
  if (c.scaled) {
    // Sub-types not flagged in the table leave the target untouched.
    static constexpr bool kDrawn[16] = {0, 0, 0, 1, 0, 1, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0};
    if (!kDrawn[c.type]) return;
    // The 8x8 reconstruction is doubled in both directions: target (5, 3) takes recon[2 * 8 + 1].
    for (int r = 0; r < 16; ++r)
      for (int k = 0; k < 16; ++k) dst[size_t(r) * job_.stride + k] = c.recon[(r >> 1) * 8 + (k >> 1)];
    return;
  }
  // Types from kTypeKeepFirst upward write nothing and leave the target as it is.
  if (c.type >= kTypeKeepFirst) return;
  for (int r = 0; r < 8; ++r) std::memcpy(dst + size_t(r) * job_.stride, c.recon + r * 8, 8);
}

void PlaneEncoder::UseChoosers(BlockChooser* blocks, StreamChooser* streams) {
  blocks_ = blocks;
  streams_ = streams;
}

void PlaneEncoder::Encode(const PlaneJob& job, SymbolCosts& costs, BitWriter& out, PlaneStats& stats) {
  job_ = job;
  stats_ = &stats;
  rate_.From(costs, job.old_revision);
  // The rate model must be filled before Prepare, which prices every vector from it.
  motion_.Prepare(job_, rate_);
  ctx_.rate = &rate_;
  ctx_.distance = &DistanceKernelsFor(CpuFlags());
  ctx_.forward = &ForwardKernelsFor(CpuFlags());
  ctx_.candidate = &CandidateKernelsFor(CpuFlags());
  ctx_.lambda = job.lambda;
  ctx_.most_trims = job.fast ? 2 : 16;
  ctx_.old_revision = job.old_revision;
  // DC predictions start from zero on each plane.
  ctx_.last_intra_dc = 0;
  ctx_.last_inter_dc = 0;
  values_.Clear();
  const int width = static_cast<int>(job.width), height = static_cast<int>(job.height);
  const uint32_t columns = job.width / 8;
  BlockChooser& chooser = blocks_ ? *blocks_ : rate_distortion_;
  const PlaneScope scope{job_, ctx_, motion_};
  BlockChoice area[4], scaled;
  for (int y = 0; y < height; y += 16) {
    // Height and width are multiples of 8, so a strip or area may be only 8 samples tall or wide.
    bool pair = y + 16 <= height;
    rows_[0].Clear();
    rows_[1].Clear();
    int row_type[2] = {-1, -1};  // the last type of each block row, for the type runs
    chooser.StartRows(scope, y, pair);
    for (int x = 0; x < width; x += 16) {
      bool wide = x + 16 <= width;
      int n = 0;
      for (int dy = 0; dy < (pair ? 16 : 8); dy += 8)
        for (int dx = 0; dx < (wide ? 16 : 8); dx += 8) {
          BlockChoice& c = area[n++];
          // The type before this block: its left neighbour in the area, or else the last type of
          // the same block row in the previous area.
          chooser.ChooseBlock(scope, x + dx, y + dy, dx ? area[n - 2].type : row_type[dy / 8], c);
        }
      // Only a full 16x16 area can be scaled, and it is compared against the four blocks' total
      // cost.
      bool use_scaled = pair && wide &&
                        chooser.ChooseScaled(scope, x, y, area[0].cost + area[1].cost + area[2].cost + area[3].cost,
                                             scaled);
      if (use_scaled) {
        row_type[0] = row_type[1] = kTypeScaled;
        Emit(scaled, rows_[0], &rows_[1]);
        Place(scaled, x, y);
        stats.blocks[kTypeScaled] += 4;
        for (int k = 0; k < 4; ++k) {
          int bx = (x / 8) + (k & 1), by = (y / 8) + (k >> 1);
          // A scaled area leaves a zero vector in each of its four blocks.
          job.vectors[(by * columns + bx) * 2] = 0;
          job.vectors[(by * columns + bx) * 2 + 1] = 0;
        }
        continue;
      }
      n = 0;
      for (int dy = 0; dy < (pair ? 16 : 8); dy += 8)
        for (int dx = 0; dx < (wide ? 16 : 8); dx += 8) {
          const BlockChoice& c = area[n++];
          Emit(c, rows_[dy / 8], nullptr);
          row_type[dy / 8] = c.type;
          Place(c, x + dx, y + dy);
          // Only the moving types keep their vector; every other type stores zero, which the next
          // frame's search tries as its last-frame vector.
          bool moves = c.type == kTypeMotion || c.type == kTypeResidue || c.type == kTypeInter;
          uint32_t at = ((y + dy) / 8 * columns + (x + dx) / 8) * 2;
          job.vectors[at] = moves ? c.mx : 0;
          job.vectors[at + 1] = moves ? c.my : 0;
        }
    }
    values_.AppendRow(rows_[0]);
    // A lone 8-row strip appends only the upper row.
    if (pair) values_.AppendRow(rows_[1]);
  }
  writer_.WritePlane(values_, job.width, job.old_revision, costs, streams_ ? *streams_ : cheapest_, out, stats.forms);
}

}  // namespace dova
