#include "enc/rate_distortion_chooser.h"

#include <cstring>

namespace dova {
namespace {
constexpr double kHeldBlockBits = 2;
}  // namespace

void RateDistortionChooser::ChooseBlock(const PlaneScope& plane, int x, int y, int previous_type, BlockChoice& best) {
  const PlaneJob& job = plane.job;
  CandidateContext& ctx = plane.ctx;
  ctx.previous_type = previous_type;
  uint8_t src[64];
  LoadBlock(job.source, job.source_stride, x, y, src);
  BlockTarget target{src, false};
  best.cost = 1e300;
  const double lambda = job.lambda;
  uint8_t pred[64];
  if (!job.key) {
    // Copy, the most common choice, is set up in place: a copy block is its
    // type and reconstruction alone.
    LoadBlock(job.reference, job.stride, x, y, pred);
    best.type = kTypeCopy;
    best.scaled = false;
    std::memcpy(best.recon, pred, 64);
    Score(ctx, best, ctx.Sse(target, pred), 0);
    if (best.sse <= 4) return;
  }
  BlockChoice trial;
  auto keep = [&](const BlockChoice& c) {
    if (c.cost < best.cost) best = c;
  };
  if (!job.key) {
    int mx, my;
    plane.motion.Search(x, y, src, mx, my);
    if (mx != 0 || my != 0) {
      LoadBlock(job.reference, job.stride, x + mx, y + my, pred);
      TryMotion(ctx, src, pred, mx, my, trial);
      // Content that moves and is held still falls further behind with every
      // frame: the next frame pays for a longer vector (or a larger error), so
      // holding it is charged that part of the future here.
      if (best.type == kTypeCopy && trial.sse < best.sse) best.cost += lambda * kHeldBlockBits;
      keep(trial);
    }
    if (best.sse <= 16) return;
    // A correction costs at least about 10 (residue) or 20 (inter) bits, so it
    // is tried only where the prediction's error could pay for that.
    if (best.sse > lambda * 18) {
      TryInter(ctx, src, pred, mx, my, job.q, best.cost, trial);
      keep(trial);
    }
    // A spatial residue pays only where few samples are off.
    int level = 0;
    while (level < 5 && (2 << level) * (2 << level) < lambda) ++level;
    uint32_t off = ctx.distance->count_far(src, pred, 1u << level);
    if (off <= 6 && best.sse > lambda * 10) {
      TryResidue(ctx, src, pred, mx, my, level, best.cost, trial);
      keep(trial);
    }
    if (best.cost < lambda * 40) return;
  }
  TryIntra(ctx, src, job.q, target, best.cost, trial);
  keep(trial);
  TryFill(ctx, src, target, trial);
  keep(trial);
  if (best.cost > lambda * 30) {
    TryPattern(ctx, src, target, trial);
    keep(trial);
    if (TryRun(ctx, src, target, best.cost, trial)) keep(trial);
  }
  if (lambda * 64 * 5 < best.cost) {
    TryRaw(ctx, src, target, trial);
    keep(trial);
  }
  // A finer or coarser quantiser for an expensive transform block: up to two
  // steps for an intra block, one for an inter block (whose prediction
  // carries most of it, so farther steps seldom win).
  if ((best.type == kTypeIntra || best.type == kTypeInter) && best.cost > lambda * 60) {
    BlockChoice base = best;
    const int reach = base.type == kTypeIntra && !job.fast ? 2 : 1;
    for (int dq = -reach; dq <= reach; ++dq) {
      int q = base.q + dq;
      if (dq == 0) continue;
      if (q < 0 || q > 15) continue;
      if (base.type == kTypeIntra) {
        TryIntra(ctx, src, q, target, best.cost, trial);
      } else {
        LoadBlock(job.reference, job.stride, x + base.mx, y + base.my, pred);
        TryInter(ctx, src, pred, base.mx, base.my, q, best.cost, trial);
      }
      keep(trial);
    }
  }
}

// A scaled area: the 16x16 source coded at half resolution, tried where the
// blocks are dear; true (with best filled) when it costs less than they do.
bool RateDistortionChooser::ChooseScaled(const PlaneScope& plane, int x, int y, double against, BlockChoice& best) {
  const PlaneJob& job = plane.job;
  const CandidateContext& ctx = plane.ctx;
  if (against <= job.lambda * 20) return false;
  uint8_t full[256], half[64];
  LoadArea(job, x, y, full);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) {
      const uint8_t* p = full + r * 32 + c * 2;
      half[r * 8 + c] = static_cast<uint8_t>((p[0] + p[1] + p[16] + p[17] + 2) >> 2);
    }
  if (ctx.distance->scaled_sse(full, half) >= against) return false;
  BlockTarget target{full, true};
  BlockChoice trial;
  trial.scaled = true;
  best.cost = 1e300;
  auto keep = [&](const BlockChoice& c) {
    if (c.cost < best.cost) best = c;
  };
  TryFill(ctx, half, target, trial);
  keep(trial);
  TryIntra(ctx, half, job.q, target, best.cost, trial);
  keep(trial);
  // The area's error is mostly that of drawing it at half resolution, so
  // its best quantiser often lies a step or two from the blocks' one: tried
  // where the area is near winning.
  if (best.type == kTypeIntra && !job.fast && best.cost < against * 1.3) {
    const int base = best.q;
    for (int dq = -2; dq <= 2; ++dq) {
      int q = base + dq;
      if (dq == 0 || q < 0 || q > 15) continue;
      TryIntra(ctx, half, q, target, best.cost, trial);
      keep(trial);
    }
  }
  if (best.cost > job.lambda * 24) {
    TryPattern(ctx, half, target, trial);
    keep(trial);
  }
  if (TryRun(ctx, half, target, best.cost, trial)) keep(trial);
  return best.cost < against;
}

}  // namespace dova
