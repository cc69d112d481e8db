/*
 * Draws every block, scaled-area, batch, fill and coder decision of the stress mode from one
 * seeded generator, so a given seed repeats the same sequence of choices. StartRows picks, for
 * about one row pair in three, a theme and theme value that ChooseBlock and ChooseScaled then
 * apply to every block of that pair until the next StartRows. Block turns a theme or a random type
 * into a concrete choice through the shared Try helpers, and Scaled does the same on a
 * half-resolution copy of a 16x16 area. Key frames draw no copy, motion, residue or inter blocks,
 * and keep types appear only when StartFrame allowed them.
 */
#include "enc/stress_chooser.h"

#include <cstring>

#include "video/scan_orders.h"

namespace dova {
namespace {

// Themes of a row pair: every block of both rows alike, so that fills,
// repeats and exhausted streams appear.
enum Theme { kThemeNone, kThemeFill, kThemeCopy, kThemeMotion, kThemeRun, kThemeKeep, kThemeScaled, kThemeCount };

}  // namespace

// One row pair in three has a theme.
void StressChooser::StartRows(const PlaneScope& plane, int y, bool pair) {
  const PlaneJob& job = plane.job;
  const int height = static_cast<int>(job.height);
  int theme = kThemeNone, theme_value = 0;
  if (rng_() % 3 == 0) {
    theme = 1 + static_cast<int>(rng_() % (kThemeCount - 1));
    if (job.key && (theme == kThemeCopy || theme == kThemeMotion)) theme = kThemeFill;
    if (!keep_allowed_ && theme == kThemeKeep) theme = kThemeRun;
    // Theme values: a fill colour 0..255, a keep type 10..15, a scaled sub-type 0..15, or, for
    // motion, a vertical offset.
    if (theme == kThemeFill) theme_value = static_cast<int>(rng_() % 256);
    if (theme == kThemeKeep) theme_value = 10 + static_cast<int>(rng_() % 6);
    if (theme == kThemeScaled) {
      theme_value = static_cast<int>(rng_() % 16);
      // A scaled area spans a row pair, so a lone row loses the scaled theme.
      if (!pair) theme = kThemeNone;
    }
    if (theme == kThemeMotion) {
      // The range keeps the reference block inside the plane for both rows of the pair: lo stops
      // at the top edge, hi at the bottom of the lower row. For y = 40, height 64 and a pair, lo =
      // -15 and hi = 64 - 8 - 48 = 8, so offsets run -15..8.
      int lo = -y < -15 ? -15 : -y, hi = height - 8 - (y + (pair ? 8 : 0));
      if (hi > 15) hi = 15;
      theme_value = lo + static_cast<int>(rng_() % static_cast<uint32_t>(hi - lo + 1));
    }
  }
  theme_ = theme;
  theme_value_ = theme_value;
}

void StressChooser::ChooseBlock(const PlaneScope& plane, int x, int y, int, BlockChoice& c) {
  // A scaled theme leaves the ordinary blocks unthemed.
  Block(plane, x, y, theme_ == kThemeScaled ? kThemeNone : theme_, c);
}

// The row pair's scaled sub-type, else one area in four of an unthemed pair.
bool StressChooser::ChooseScaled(const PlaneScope& plane, int x, int y, double, BlockChoice& c) {
  int sub = theme_ == kThemeScaled ? theme_value_ : -1;
  // Unthemed areas draw only sub-types 0..11.
  if (sub < 0 && theme_ == kThemeNone && rng_() % 4 == 0) sub = static_cast<int>(rng_() % 12);
  return sub >= 0 && Scaled(plane, x, y, sub, c);
}

// Merges only when a merged batch is possible, and then on a coin toss.
bool StressChooser::MergeBatches(float merged_cost, float) { return merged_cost < kNoCost && (rng_() & 1); }

bool StressChooser::SpellOutFill() { return rng_() % 3 == 0; }

CoderChoice StressChooser::Coder(const uint32_t count[16]) {
  // Any of the 16 tables and either form, whatever they cost.
  return ChooseCoderWith(count, static_cast<int>(rng_() % 16), static_cast<int>(rng_() & 1));
}

void StressChooser::Block(const PlaneScope& plane, int x, int y, int theme, BlockChoice& c) {
  const PlaneJob& job = plane.job;
  const CandidateContext& ctx = plane.ctx;
  const int theme_value = theme_value_;
  uint8_t src[64], pred[64];
  LoadBlock(job.source, job.source_stride, x, y, src);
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
      // Dropping the last two entries of kAll removes keep types 10 and 11.
      size_t choices = job.key ? sizeof kKey : keep_allowed_ ? sizeof kAll : sizeof kAll - 2;
      type = job.key ? kKey[rng_() % choices] : kAll[rng_() % choices];
    }
  }
  int mx = 0, my = 0;
  if (type == kTypeMotion && theme == kThemeMotion) {
    my = theme_value;
  } else if (type == kTypeMotion || type == kTypeResidue || type == kTypeInter) {
    // Up to eight random vectors in -15..15; if none is valid, the block predicts from offset 0,0.
    for (int tries = 0; tries < 8; ++tries) {
      int a = static_cast<int>(rng_() % 31) - 15, b = static_cast<int>(rng_() % 31) - 15;
      if (plane.motion.Valid(x, y, a, b)) {
        mx = a, my = b;
        break;
      }
    }
  }
  LoadBlock(job.reference, job.stride, x + mx, y + my, pred);
  switch (type) {
    case kTypeCopy:
      c.type = kTypeCopy;
      std::memcpy(c.recon, pred, 64);
      break;
    case kTypeMotion:
      TryMotion(ctx, src, pred, mx, my, c);
      break;
    case kTypeResidue:
      TryResidue(ctx, src, pred, mx, my, static_cast<int>(rng_() % 4), 1e300, c);
      // A residue attempt that found nothing under the bound leaves the cost at 1e300, so plain
      // motion from the same vector takes its place.
      if (c.cost >= 1e300) TryMotion(ctx, src, pred, mx, my, c);
      break;
    case kTypeInter:
      TryInter(ctx, src, pred, mx, my, static_cast<int>(rng_() % 16), 1e300, c);
      break;
    case kTypeIntra:
      TryIntra(ctx, src, static_cast<int>(rng_() % 16), target, 1e300, c);
      break;
    case kTypeFill:
      TryFill(ctx, src, target, c);
      // The fill theme overrides the fitted colour, so every block of the pair shares one colour.
      if (theme == kThemeFill) {
        c.colour[0] = ctx.Colour(theme_value);
        std::memset(c.recon, c.colour[0], 64);
      }
      break;
    case kTypePattern:
      TryPattern(ctx, src, target, c);
      break;
    case kTypeRaw:
      TryRaw(ctx, src, target, c);
      break;
    case kTypeRun: {
      // Random segments along a random scan; a one-colour segment takes the
      // colour of its first position.
      c.type = kTypeRun;
      c.scan = static_cast<uint8_t>(rng_() % 16);
      c.segment_count = 0;
      int i = 0;
      // The run theme gives four one-colour segments starting at 0, 16, 32 and 48. Random lengths
      // are clamped to end at 64: at i = 60, a length of 9 becomes 4.
      while (i < 63) {
        int len = theme == kThemeRun ? 16 : 1 + static_cast<int>(rng_() % 16);
        if (i + len > 64) len = 64 - i;
        bool single = theme == kThemeRun || (rng_() & 1);
        c.segment_length[c.segment_count] = static_cast<uint8_t>(len);
        c.segment_single[c.segment_count++] = single;
        for (int k = i; k < i + len; ++k)
          c.values[k] = ctx.Colour(src[kRunScanOrders[c.scan][single ? i : k]]);
        i += len;
      }
      // When the segments stop at 63, the last position has no segment of its own and takes its
      // value from its own source sample.
      if (i == 63) c.values[63] = ctx.Colour(src[kRunScanOrders[c.scan][63]]);
      // The values are in scan order; recon is filled in raster order.
      for (int k = 0; k < 64; ++k) c.recon[kRunScanOrders[c.scan][k]] = c.values[k];
      break;
    }
    default:  // keep types
      c.type = static_cast<uint8_t>(type);
      break;
  }
}

bool StressChooser::Scaled(const PlaneScope& plane, int x, int y, int sub_type, BlockChoice& c) {
  const CandidateContext& ctx = plane.ctx;
  uint8_t full[256], half[64];
  LoadArea(plane.job, x, y, full);
  // half keeps the top-left sample of each 2x2 of the 16x16 area, whose rows lie 16 samples apart.
  for (int r = 0; r < 8; ++r)
    for (int k = 0; k < 8; ++k) half[r * 8 + k] = full[r * 32 + k * 2];
  BlockTarget target{full, true};
  c.scaled = true;
  switch (sub_type) {
    case kTypeRun:
      if (!TryRun(ctx, half, target, 1e300, c)) {
        // Too many colours for an exact run: halve the colour depth.
        for (uint8_t& v : half) v &= 0xC0;
        if (!TryRun(ctx, half, target, 1e300, c)) return false;
      }
      break;
    case kTypeIntra: TryIntra(ctx, half, static_cast<int>(rng_() % 16), target, 1e300, c); break;
    case kTypeFill: TryFill(ctx, half, target, c); break;
    case kTypePattern: TryPattern(ctx, half, target, c); break;
    case kTypeRaw: TryRaw(ctx, half, target, c); break;
    // Any other sub-type is stored directly as the block type, and only when keep types are
    // allowed.
    default:
      if (!keep_allowed_) return false;
      c.type = static_cast<uint8_t>(sub_type);
      break;
  }
  c.scaled = true;
  return true;
}

}  // namespace dova
