#include "enc/plane_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/cpu.h"
#include "enc/coefficient_writer.h"
#include "video/scan_orders.h"

namespace dova {
namespace {

// Themes of a stress row pair: every block of both rows alike, so that fills,
// repeats and exhausted streams appear.
enum Theme { kThemeNone, kThemeFill, kThemeCopy, kThemeMotion, kThemeRun, kThemeKeep, kThemeScaled, kThemeCount };

}  // namespace

void PlaneStats::Merge(const PlaneStats& o) {
  for (int i = 0; i < 16; ++i) {
    blocks[i] += o.blocks[i];
    scaled[i] += o.scaled[i];
    scan[i] |= o.scan[i];
  }
  forms.Merge(o.forms);
}

void PlaneEncoder::LoadBlock(const uint8_t* plane, uint32_t stride, int x, int y, uint8_t out[64]) const {
  for (int r = 0; r < 8; ++r) std::memcpy(out + r * 8, plane + size_t(y + r) * stride + x, 8);
}

void PlaneEncoder::DecideBlock(int x, int y, BlockChoice& best) {
  uint8_t src[64];
  LoadBlock(job_.source, job_.source_stride, x, y, src);
  BlockTarget target{src, false};
  best.cost = 1e300;
  const double lambda = job_.lambda;
  uint8_t pred[64];
  if (!job_.key) {
    // Copy, the most common choice, is set up in place: a copy block is its
    // type and reconstruction alone.
    LoadBlock(job_.reference, job_.stride, x, y, pred);
    best.type = kTypeCopy;
    best.scaled = false;
    std::memcpy(best.recon, pred, 64);
    Score(ctx_, best, ctx_.Sse(target, pred), 0);
    if (best.sse <= 4) return;
  }
  BlockChoice trial;
  auto keep = [&](const BlockChoice& c) {
    if (c.cost < best.cost) best = c;
  };
  if (!job_.key) {
    int mx, my;
    motion_.Search(x, y, src, mx, my);
    if (mx != 0 || my != 0) {
      LoadBlock(job_.reference, job_.stride, x + mx, y + my, pred);
      TryMotion(ctx_, src, pred, mx, my, trial);
      keep(trial);
    }
    if (best.sse <= 16) return;
    // A correction costs at least about 10 (residue) or 20 (inter) bits, so it
    // is tried only where the prediction's error could pay for that.
    if (best.sse > lambda * 18) {
      TryInter(ctx_, src, pred, mx, my, job_.q, best.cost, trial);
      keep(trial);
    }
    // A spatial residue pays only where few samples are off.
    int level = 0;
    while (level < 5 && (2 << level) * (2 << level) < lambda) ++level;
    uint32_t off = ctx_.distance->count_far(src, pred, 1u << level);
    if (off <= 6 && best.sse > lambda * 10) {
      TryResidue(ctx_, src, pred, mx, my, level, best.cost, trial);
      keep(trial);
    }
    if (best.cost < lambda * 40) return;
  }
  TryIntra(ctx_, src, job_.q, target, best.cost, trial);
  keep(trial);
  TryFill(ctx_, src, target, trial);
  keep(trial);
  if (best.cost > lambda * 30) {
    TryPattern(ctx_, src, target, trial);
    keep(trial);
    if (TryRun(ctx_, src, target, best.cost, trial)) keep(trial);
  }
  if (lambda * 64 * 5 < best.cost) {
    TryRaw(ctx_, src, target, trial);
    keep(trial);
  }
  // A finer or coarser quantiser for an expensive transform block: up to two
  // steps for an intra block, one for an inter block (whose prediction
  // carries most of it, so farther steps seldom win).
  if ((best.type == kTypeIntra || best.type == kTypeInter) && best.cost > lambda * 60) {
    BlockChoice base = best;
    const int reach = base.type == kTypeIntra && !job_.fast ? 2 : 1;
    for (int dq = -reach; dq <= reach; ++dq) {
      int q = base.q + dq;
      if (dq == 0) continue;
      if (q < 0 || q > 15) continue;
      if (base.type == kTypeIntra) {
        TryIntra(ctx_, src, q, target, best.cost, trial);
      } else {
        LoadBlock(job_.reference, job_.stride, x + base.mx, y + base.my, pred);
        TryInter(ctx_, src, pred, base.mx, base.my, q, best.cost, trial);
      }
      keep(trial);
    }
  }
}

// A scaled area: the 16x16 source coded at half resolution; true (with best
// filled) when it costs less than `against`.
bool PlaneEncoder::DecideScaled(int x, int y, double against, BlockChoice& best) {
  uint8_t full[256], half[64];
  for (int r = 0; r < 16; ++r) std::memcpy(full + r * 16, job_.source + size_t(y + r) * job_.source_stride + x, 16);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) {
      const uint8_t* p = full + r * 32 + c * 2;
      half[r * 8 + c] = static_cast<uint8_t>((p[0] + p[1] + p[16] + p[17] + 2) >> 2);
    }
  if (ctx_.distance->scaled_sse(full, half) >= against) return false;
  BlockTarget target{full, true};
  BlockChoice trial;
  trial.scaled = true;
  best.cost = 1e300;
  auto keep = [&](const BlockChoice& c) {
    if (c.cost < best.cost) best = c;
  };
  TryFill(ctx_, half, target, trial);
  keep(trial);
  TryIntra(ctx_, half, job_.q, target, best.cost, trial);
  keep(trial);
  // The area's error is mostly that of drawing it at half resolution, so
  // its best quantiser often lies a step or two from the blocks' one: tried
  // where the area is near winning.
  if (best.type == kTypeIntra && !job_.fast && best.cost < against * 1.3) {
    const int base = best.q;
    for (int dq = -2; dq <= 2; ++dq) {
      int q = base + dq;
      if (dq == 0 || q < 0 || q > 15) continue;
      TryIntra(ctx_, half, q, target, best.cost, trial);
      keep(trial);
    }
  }
  if (best.cost > job_.lambda * 24) {
    TryPattern(ctx_, half, target, trial);
    keep(trial);
  }
  if (TryRun(ctx_, half, target, best.cost, trial)) keep(trial);
  return best.cost < against;
}

// Random valid choices of the stress mode.
void PlaneEncoder::StressBlock(int x, int y, int theme, int theme_value, BlockChoice& c) {
  std::mt19937& rng = *stress_;
  uint8_t src[64], pred[64];
  LoadBlock(job_.source, job_.source_stride, x, y, src);
  BlockTarget target{src, false};
  c.scaled = false;
  int type;
  switch (theme) {
    case kThemeFill: type = kTypeFill; break;
    case kThemeCopy: type = kTypeCopy; break;
    case kThemeMotion: type = kTypeMotion; break;
    case kThemeRun: type = kTypeRun; break;
    case kThemeKeep: type = theme_value; break;
    default: {
      static const uint8_t kKey[] = {kTypeRun, kTypeIntra, kTypeFill, kTypePattern, kTypeRaw};
      static const uint8_t kAll[] = {kTypeRun, kTypeIntra, kTypeFill, kTypePattern, kTypeRaw, kTypeCopy,
                                     kTypeMotion, kTypeResidue, kTypeInter, 10, 11};
      size_t choices = job_.key ? sizeof kKey : job_.allow_keep ? sizeof kAll : sizeof kAll - 2;
      type = job_.key ? kKey[rng() % choices] : kAll[rng() % choices];
    }
  }
  int mx = 0, my = 0;
  if (type == kTypeMotion && theme == kThemeMotion) {
    my = theme_value;
  } else if (type == kTypeMotion || type == kTypeResidue || type == kTypeInter) {
    for (int tries = 0; tries < 8; ++tries) {
      int a = static_cast<int>(rng() % 31) - 15, b = static_cast<int>(rng() % 31) - 15;
      if (motion_.Valid(x, y, a, b)) {
        mx = a, my = b;
        break;
      }
    }
  }
  LoadBlock(job_.reference, job_.stride, x + mx, y + my, pred);
  switch (type) {
    case kTypeCopy:
      c.type = kTypeCopy;
      std::memcpy(c.recon, pred, 64);
      break;
    case kTypeMotion:
      TryMotion(ctx_, src, pred, mx, my, c);
      break;
    case kTypeResidue:
      TryResidue(ctx_, src, pred, mx, my, static_cast<int>(rng() % 4), 1e300, c);
      if (c.cost >= 1e300) TryMotion(ctx_, src, pred, mx, my, c);
      break;
    case kTypeInter:
      TryInter(ctx_, src, pred, mx, my, static_cast<int>(rng() % 16), 1e300, c);
      break;
    case kTypeIntra:
      TryIntra(ctx_, src, static_cast<int>(rng() % 16), target, 1e300, c);
      break;
    case kTypeFill:
      TryFill(ctx_, src, target, c);
      if (theme == kThemeFill) {
        c.colour[0] = ctx_.Colour(theme_value);
        std::memset(c.recon, c.colour[0], 64);
      }
      break;
    case kTypePattern:
      TryPattern(ctx_, src, target, c);
      break;
    case kTypeRaw:
      TryRaw(ctx_, src, target, c);
      break;
    case kTypeRun: {
      // Random segments along a random scan; a one-colour segment takes the
      // colour of its first position.
      c.type = kTypeRun;
      c.scan = static_cast<uint8_t>(rng() % 16);
      c.segment_count = 0;
      int i = 0;
      while (i < 63) {
        int len = theme == kThemeRun ? 16 : 1 + static_cast<int>(rng() % 16);
        if (i + len > 64) len = 64 - i;
        bool single = theme == kThemeRun || (rng() & 1);
        c.segment_length[c.segment_count] = static_cast<uint8_t>(len);
        c.segment_single[c.segment_count++] = single;
        for (int k = i; k < i + len; ++k)
          c.values[k] = ctx_.Colour(src[kRunScanOrders[c.scan][single ? i : k]]);
        i += len;
      }
      if (i == 63) c.values[63] = ctx_.Colour(src[kRunScanOrders[c.scan][63]]);
      for (int k = 0; k < 64; ++k) c.recon[kRunScanOrders[c.scan][k]] = c.values[k];
      break;
    }
    default:  // keep types
      c.type = static_cast<uint8_t>(type);
      break;
  }
}

bool PlaneEncoder::StressScaled(int x, int y, int sub_type, BlockChoice& c) {
  uint8_t full[256], half[64];
  for (int r = 0; r < 16; ++r) std::memcpy(full + r * 16, job_.source + size_t(y + r) * job_.source_stride + x, 16);
  for (int r = 0; r < 8; ++r)
    for (int k = 0; k < 8; ++k) half[r * 8 + k] = full[r * 32 + k * 2];
  BlockTarget target{full, true};
  c.scaled = true;
  switch (sub_type) {
    case kTypeRun:
      if (!TryRun(ctx_, half, target, 1e300, c)) {
        // Too many colours for an exact run: halve the colour depth.
        for (uint8_t& v : half) v &= 0xC0;
        if (!TryRun(ctx_, half, target, 1e300, c)) return false;
      }
      break;
    case kTypeIntra: TryIntra(ctx_, half, static_cast<int>((*stress_)() % 16), target, 1e300, c); break;
    case kTypeFill: TryFill(ctx_, half, target, c); break;
    case kTypePattern: TryPattern(ctx_, half, target, c); break;
    case kTypeRaw: TryRaw(ctx_, half, target, c); break;
    default:
      if (!job_.allow_keep) return false;
      c.type = static_cast<uint8_t>(sub_type);
      break;
  }
  c.scaled = true;
  return true;
}

void PlaneEncoder::Emit(const BlockChoice& c, RowValues& row, RowValues* lower) {
  auto colour = [&](uint8_t v) { row.bytes[kColours].push_back(v); };
  auto motion = [&] {
    row.bytes[kMotionY].push_back(static_cast<uint8_t>(c.my));
    row.bytes[kMotionX].push_back(static_cast<uint8_t>(c.mx));
  };
  if (c.scaled) {
    row.bytes[kBlockTypes].push_back(kTypeScaled);
    lower->bytes[kBlockTypes].push_back(kTypeScaled);
    row.bytes[kScaledTypes].push_back(c.type);
  } else {
    row.bytes[kBlockTypes].push_back(c.type);
  }
  switch (c.type) {
    case kTypeMotion:
      if (!c.scaled) motion();
      break;
    case kTypeRun: {
      row.bits.PutBits(c.scan, 4);
      int i = 0;
      for (int s = 0; s < c.segment_count; ++s) {
        int len = c.segment_length[s];
        row.bits.PutBit(c.segment_single[s] ? 1 : 0);
        if (c.segment_single[s]) {
          colour(c.values[i]);
          row.bytes[kRunLengths].push_back(static_cast<uint8_t>(len - 1));
        } else {
          row.bytes[kRunLengths].push_back(static_cast<uint8_t>(len - 1));
          for (int k = i; k < i + len; ++k) colour(c.values[k]);
        }
        i += len;
      }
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
  if (c.scaled)
    ++stats_->scaled[c.type];
  else
    ++stats_->blocks[c.type];
}

// Writes a choice's reconstruction into the target plane.
void PlaneEncoder::Place(const BlockChoice& c, int x, int y) {
  uint8_t* dst = job_.target + size_t(y) * job_.stride + x;
  if (c.scaled) {
    static constexpr bool kDrawn[16] = {0, 0, 0, 1, 0, 1, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0};
    if (!kDrawn[c.type]) return;
    for (int r = 0; r < 16; ++r)
      for (int k = 0; k < 16; ++k) dst[size_t(r) * job_.stride + k] = c.recon[(r >> 1) * 8 + (k >> 1)];
    return;
  }
  if (c.type >= kTypeKeepFirst) return;
  for (int r = 0; r < 8; ++r) std::memcpy(dst + size_t(r) * job_.stride, c.recon + r * 8, 8);
}

void PlaneEncoder::Encode(const PlaneJob& job, SymbolCosts& costs, std::mt19937* stress, BitWriter& out,
                          PlaneStats& stats) {
  job_ = job;
  stress_ = stress;
  stats_ = &stats;
  rate_.From(costs, job.old_revision);
  motion_.Prepare(job_, rate_);
  ctx_.rate = &rate_;
  ctx_.distance = &DistanceKernelsFor(CpuFlags());
  ctx_.forward = &ForwardKernelsFor(CpuFlags());
  ctx_.candidate = &CandidateKernelsFor(CpuFlags());
  ctx_.lambda = job.lambda;
  ctx_.most_trims = job.fast ? 2 : 8;
  ctx_.old_revision = job.old_revision;
  ctx_.last_intra_dc = 0;
  ctx_.last_inter_dc = 0;
  values_.Clear();
  const int width = static_cast<int>(job.width), height = static_cast<int>(job.height);
  const uint32_t columns = job.width / 8;
  BlockChoice area[4], scaled;
  for (int y = 0; y < height; y += 16) {
    bool pair = y + 16 <= height;
    rows_[0].Clear();
    rows_[1].Clear();
    int theme = kThemeNone, theme_value = 0;
    int row_type[2] = {-1, -1};  // the last type of each block row, for the type runs
    if (stress_ && (*stress_)() % 3 == 0) {
      theme = 1 + static_cast<int>((*stress_)() % (kThemeCount - 1));
      if (job.key && (theme == kThemeCopy || theme == kThemeMotion)) theme = kThemeFill;
      if (!job.allow_keep && theme == kThemeKeep) theme = kThemeRun;
      if (theme == kThemeFill) theme_value = static_cast<int>((*stress_)() % 256);
      if (theme == kThemeKeep) theme_value = 10 + static_cast<int>((*stress_)() % 6);
      if (theme == kThemeScaled) {
        theme_value = static_cast<int>((*stress_)() % 16);
        if (!pair) theme = kThemeNone;
      }
      if (theme == kThemeMotion) {
        int lo = -y < -15 ? -15 : -y, hi = height - 8 - (y + (pair ? 8 : 0));
        if (hi > 15) hi = 15;
        theme_value = lo + static_cast<int>((*stress_)() % static_cast<uint32_t>(hi - lo + 1));
      }
    }
    for (int x = 0; x < width; x += 16) {
      bool wide = x + 16 <= width;
      int n = 0;
      for (int dy = 0; dy < (pair ? 16 : 8); dy += 8)
        for (int dx = 0; dx < (wide ? 16 : 8); dx += 8) {
          BlockChoice& c = area[n++];
          if (stress_) {
            StressBlock(x + dx, y + dy, theme == kThemeScaled ? kThemeNone : theme, theme_value, c);
          } else {
            ctx_.previous_type = dx ? area[n - 2].type : row_type[dy / 8];
            DecideBlock(x + dx, y + dy, c);
          }
        }
      bool use_scaled = false;
      if (pair && wide) {
        if (stress_) {
          int sub = theme == kThemeScaled ? theme_value : -1;
          if (sub < 0 && theme == kThemeNone && (*stress_)() % 4 == 0) sub = static_cast<int>((*stress_)() % 12);
          use_scaled = sub >= 0 && StressScaled(x, y, sub, scaled);
        } else {
          double sum = area[0].cost + area[1].cost + area[2].cost + area[3].cost;
          if (sum > job.lambda * 20) use_scaled = DecideScaled(x, y, sum, scaled);
        }
      }
      if (use_scaled) {
        row_type[0] = row_type[1] = kTypeScaled;
        Emit(scaled, rows_[0], &rows_[1]);
        Place(scaled, x, y);
        stats.blocks[kTypeScaled] += 4;
        for (int k = 0; k < 4; ++k) {
          int bx = (x / 8) + (k & 1), by = (y / 8) + (k >> 1);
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
          bool moves = c.type == kTypeMotion || c.type == kTypeResidue || c.type == kTypeInter;
          uint32_t at = ((y + dy) / 8 * columns + (x + dx) / 8) * 2;
          job.vectors[at] = moves ? c.mx : 0;
          job.vectors[at + 1] = moves ? c.my : 0;
        }
    }
    values_.AppendRow(rows_[0]);
    if (pair) values_.AppendRow(rows_[1]);
  }
  writer_.WritePlane(values_, job.width, job.old_revision, costs, stress, out, stats.forms);
}

}  // namespace dova
