/*
 * Turns the change map, one byte per 16 x 16 block, into at most kMaxUpdateRects display
 * rectangles that cover every changed block. The bounding box of all changes is split greedily.
 * Each round halves the candidate whose split frees the most blocks, until no split gains or the
 * list is full. The result is ordered, scaled to display pixels, clipped and cached in
 * update_rect_count until a decode resets it to -1.
 */
#include <cstdint>

#include "core/surface_copy.h"

namespace dova {
namespace {

// A rectangle in map blocks (16 x 16 pixels): columns [x0, x1), rows [y0, y1).
struct BlockRect {
  uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  uint64_t Area() const { return uint64_t{x1 - x0} * (y1 - y0); }
};

struct Candidate {
  BlockRect rect;
  BlockRect first, second;  // the best split's shrunk parts
  // Blocks the best split stops covering: the rect's area less both shrunk parts' areas; 0 when
  // the rect is a single block.
  uint64_t gain = 0;
};

// Bounding box of the changed blocks inside r (empty when none changed).
BlockRect Shrink(const Movie* m, const BlockRect& r) {
  BlockRect box;
  bool any = false;
  // Rows are scanned top down, so the first changed block fixes y0 and only x0, x1 and y1 can
  // widen later.
  for (uint32_t by = r.y0; by < r.y1; ++by) {
    const uint8_t* row = m->change_map + by * m->map_columns;
    for (uint32_t bx = r.x0; bx < r.x1; ++bx) {
      if (!row[bx]) continue;
      if (!any) {
        box = {bx, by, bx + 1, by + 1};
        any = true;
      } else {
        if (bx < box.x0) box.x0 = bx;
        if (bx + 1 > box.x1) box.x1 = bx + 1;
        if (by + 1 > box.y1) box.y1 = by + 1;
      }
    }
  }
  return box;
}

// The best cut of a rectangle: left/right unless top/bottom gains strictly
// more. The cut lies at (width / 2 + 15) rounded down to 16 pixels.
Candidate BestSplit(const Movie* m, const BlockRect& r) {
  Candidate c;
  c.rect = r;
  uint32_t bw = r.x1 - r.x0, bh = r.y1 - r.y0;
  bool have = false;
  if (bw >= 2) {
    // Rounds half the width up: bw = 5 gives cut = x0 + 55 / 16 = x0 + 3, so the left part has 3
    // blocks and the right part 2.
    uint32_t cut = r.x0 + (8 * bw + 15) / 16;
    c.first = Shrink(m, {r.x0, r.y0, cut, r.y1});
    c.second = Shrink(m, {cut, r.y0, r.x1, r.y1});
    c.gain = r.Area() - c.first.Area() - c.second.Area();
    have = true;
  }
  if (bh >= 2) {
    uint32_t cut = r.y0 + (8 * bh + 15) / 16;
    BlockRect top = Shrink(m, {r.x0, r.y0, r.x1, cut});
    BlockRect bottom = Shrink(m, {r.x0, cut, r.x1, r.y1});
    uint64_t gain = r.Area() - top.Area() - bottom.Area();
    if (!have || gain > c.gain) {
      c.first = top;
      c.second = bottom;
      c.gain = gain;
    }
  }
  return c;
}

}  // namespace

int ComputeChangedRects(Movie* m, uint32_t surface_flags) {
  if (!m) return 0;
  if (surface_flags & kShownDirectly) return 0;
  if (m->blit_skipped && !((surface_flags | m->flags) & kNeverSkip)) return 0;
  if (m->update_rect_count != -1) return m->update_rect_count;

  Candidate list[kMaxUpdateRects];
  int count = 0;
  BlockRect whole = Shrink(m, {0, 0, m->map_columns, m->map_size / (m->map_columns ? m->map_columns : 1)});
  if (whole.Area()) {
    list[0] = BestSplit(m, whole);
    count = 1;
    if (!(surface_flags & kScalingRequested)) {
      while (count < kMaxUpdateRects) {
        int best = -1;
        for (int i = 0; i < count; ++i)
          if (list[i].gain > 0 && (best < 0 || list[i].gain > list[best].gain)) best = i;
        if (best < 0) break;
        Candidate split = list[best];
        list[best] = BestSplit(m, split.first);
        // The split candidate's slot takes its first half and the second half is appended, so each
        // round adds exactly one rectangle.
        list[count++] = BestSplit(m, split.second);
      }
    }
  }

  // Top-to-bottom, left-to-right, in display coordinates.
  uint32_t mode = (m->last_copy_flags & 0x70000000u) >> 28;
  bool wide = mode == 3 || mode == 4 || mode == 5;
  bool tall = mode == 1 || mode == 2 || mode == 4 || mode == 5;
  bool taken[kMaxUpdateRects] = {};
  for (int n = 0; n < count; ++n) {
    int pick = -1;
    for (int i = 0; i < count; ++i) {
      if (taken[i]) continue;
      uint64_t key = uint64_t{list[i].rect.y0} * 65536 + list[i].rect.x0;
      if (pick < 0 || key < uint64_t{list[pick].rect.y0} * 65536 + list[pick].rect.x0) pick = i;
    }
    taken[pick] = true;
    const BlockRect& r = list[pick].rect;
    int64_t left = int64_t{r.x0} * 16, top = int64_t{r.y0} * 16;
    int64_t width = int64_t{r.x1 - r.x0} * 16, height = int64_t{r.y1 - r.y0} * 16;
    // Copy modes 3 to 5 double x, and modes 1, 2, 4 and 5 double y. For example, block columns 3
    // to 5 become left 48, width 32, or 96 and 64 when wide; a display width of 150 then clips
    // that width to 54.
    if (wide) left *= 2, width *= 2;
    if (tall) top *= 2, height *= 2;
    if (width > int64_t{m->width} - left) width = int64_t{m->width} - left;
    if (height > int64_t{m->height} - top) height = int64_t{m->height} - top;
    m->update_rects[n] = {static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(width),
                          static_cast<int32_t>(height)};
  }
  m->update_rect_count = count;
  return count;
}

}  // namespace dova
