// Routine selection and the vertical-doubling strategies with their timing.
#include <algorithm>
#include <cstring>
#include <new>

#include "base/cpu.h"
#include "blit/colour_tables.h"
#include "blit/driver.h"
#include "blit/pixels.h"
#include "blit/tsc.h"

namespace dova {
namespace {

// Rounds the row up to a multiple of 32 bytes (100 becomes 128) and keeps the buffer when it is
// already that large. Otherwise it allocates two halves of that size, one per row of a pair; if
// the allocation fails, line_half drops to 0 and the caller gets false.
bool EnsureLineBuffer(Converter& conv, size_t row_bytes) {
  const size_t half = (row_bytes + 31) & ~size_t{31};
  if (half <= conv.line_half) return true;
  conv.line.reset(new (std::nothrow) uint8_t[2 * half]);
  conv.line_half = conv.line ? half : 0;
  return conv.line != nullptr;
}

bool UseVectorPath(uint32_t flags) {
  return (CpuFlags() & kCpuSse2) && !(flags & kNoMmxFlag);
}

// flip_rb is set when exactly one of "reversed family" and "chroma swap" holds. The first three
// pack_shifts entries become the field shifts and the next three become the drops.
void SetKernelParams(const ColourTables& t, Family family, bool swap, KernelParams& k) {
  k.flip_rb = IsReversed(family) != swap;
  k.alpha16 = family == Family::k4444 ? 1 : (family == Family::k5551 ? 2 : 0);
  k.uyvy = family == Family::kUyvy;
  for (int c = 0; c < 3; ++c) {
    k.shift[c] = static_cast<uint16_t>(t.pack_shifts[c]);
    k.drop[c] = static_cast<uint16_t>(t.pack_shifts[3 + c]);
  }
  k.unit16 = t.mmx_channel_unit;
  k.scale16 = t.mmx_luma_scale16;
  k.clamp16 = t.mmx_channel_clamp;
}

// A pinned choice wins. Without a time-stamp counter the copy strategy is used. Otherwise the
// tuning word decides: bit 0 means settled and bit 1 means copy. Each run adds 4 × src_h, so with
// src_h = 480 about four runs pass 8192 and start a new measurement.
void ChooseDoubling(Selection& sel, size_t row_bytes) {
  bool copy;
  const DoublingChoice pin = sel.converter->doubling;
  if (pin != DoublingChoice::kMeasure) {
    copy = pin == DoublingChoice::kConvertAndCopy;
  } else if (!HasTimeStampCounter()) {
    copy = true;
  } else {
    uint32_t& v = *sel.double_word;
    if ((v & 1) && v <= 8192) {
      v += 4u * static_cast<uint32_t>(sel.src_h);
      copy = v & 2;
    } else {
      v = 0x82;  // counter 32, the first measured run converts twice
      sel.measuring_copy = true;
      sel.align_suspended = true;
      copy = false;
    }
  }
  // Measuring alternates copy runs with twice runs, so it needs the line buffer as much as copying
  // does.
  if ((copy || sel.measuring_copy) && !EnsureLineBuffer(*sel.converter, row_bytes)) {
    copy = false;  // no line buffer: convert twice
    sel.measuring_copy = false;
    sel.align_suspended = false;
  }
  sel.use_copy = copy;
}

// After a timed run: bit 1 of the word says the run converted twice.
void UpdateDoubling(Selection& sel, uint32_t elapsed) {
  uint32_t& v = *sel.double_word;
  // After a twice run, its time goes into bits 8 and up and bit 1 is cleared, so the next measured
  // run copies.
  if (v & 2) {
    v = (v & 0xFD) | (elapsed << 8);
    return;
  }
  // The counter starts at 32 and moves one step per copy run, down when copying beat the stored
  // twice time and up otherwise. Reaching 0 settles on copy (word 3); reaching 63 settles on twice
  // (word 1).
  const uint32_t c = (v >> 2) & 63;
  const uint32_t twice_time = v >> 8;
  if (elapsed < twice_time)
    v = c == 0 ? 3 : ((c - 1) << 2) | 2;
  else
    v = c == 63 ? 1 : ((c + 1) << 2) | 2;
  if (v & 1) {
    sel.measuring_copy = false;
    sel.align_suspended = false;
    sel.use_copy = v & 2;
  }
}

// Runs the group on the pair, then again from the same source one pitch lower. Because pair_pitch
// is 2 × pitch while doubling, this fills the rows in between. The cursor is left where the first
// run ended.
void ConvertTwice(ConversionCursor& c, GroupRoutine g, int n) {
  const ConversionCursor start = c;
  g(c, n);
  const ConversionCursor after = c;
  c = start;
  c.d0 += c.pitch;
  c.d1 += c.pitch;
  g(c, n);
  c = after;
}

// Converts both rows into the line buffer halves, measures the written bytes from the advance of
// d0, then copies each half to its row and the row one pitch below.
void ConvertAndCopy(Converter& conv, ConversionCursor& c, GroupRoutine g, int n) {
  uint8_t* const row0 = c.d0;
  uint8_t* const row1 = c.d1;
  uint8_t* const line_a = conv.line.get();
  uint8_t* const line_b = line_a + conv.line_half;
  c.d0 = line_a;
  c.d1 = line_b;
  g(c, n);
  const size_t bytes = static_cast<size_t>(c.d0 - line_a);
  std::memcpy(row0, line_a, bytes);
  std::memcpy(row0 + c.pitch, line_a, bytes);
  std::memcpy(row1, line_b, bytes);
  std::memcpy(row1 + c.pitch, line_b, bytes);
  c.d0 = row0 + bytes;
  c.d1 = row1 + bytes;
}

}  // namespace

void SelectRoutines(Converter& converter, uint32_t flags, ptrdiff_t pitch, int src_w, int src_h,
                    const BlitterTable& table, ConversionCursor& cursor, Selection& sel) {
  const bool swap = flags & kChromaSwapFlag;
  cursor.tables = &ColourTablesFor(static_cast<int>(flags & kFormatMask), swap);
  cursor.pitch = pitch;
  cursor.planes_swapped = swap;
  SetKernelParams(*cursor.tables, table.family, swap, cursor.kernel);
  cursor.kernels = &VectorKernelsFor(CpuFlags());

  const int mode = static_cast<int>((flags & kScaleModeMask) >> kScaleModeShift);
  const bool vector = UseVectorPath(flags);
  const bool grey = flags & kGrayscaleFlag;
  const bool wide = mode == 3 || mode == 4 || mode == 5;
  // Modes 1 and 4 double vertically, and modes 3, 4 and 5 double the width.
  sel.doubling = mode == 1 || mode == 4;
  sel.width_factor = wide ? 2 : 1;
  sel.pair_pitch = sel.doubling ? 2 * pitch : pitch;
  sel.src_h = src_h;

  const int row_slot = mode == 1 ? kRowTall : (mode == 4 ? kRowBoth : (wide ? kRowWide : kRowNormal));
  sel.single = table.rows[row_slot + grey].single;
  sel.pair = table.rows[row_slot + grey].pair;
  const int base = (vector ? kSlotVector : 0) + (wide ? kSlotWide : 0);
  const GroupSlot& even = table.group[base + (grey ? kSlotGrey : kSlotEven)];
  const GroupSlot& odd = table.group[base + (grey ? kSlotGrey : kSlotOdd)];
  sel.even = even.routine;
  sel.odd = odd.routine;
  // The mask covers the coarser of the two slots: log2 granularities 2 and 3 give 7.
  sel.granularity_mask = (1 << std::max(even.log2_granularity, odd.log2_granularity)) - 1;

  // There are eight tuning words per family, indexed by vector, wide and grey. The lead words come
  // first, and the doubling words follow at offset 8.
  const int word = (vector ? 4 : 0) + (wide ? 2 : 0) + (grey ? 1 : 0);
  uint32_t* const tuning = converter.tuning[static_cast<int>(table.family)];
  sel.converter = &converter;
  sel.lead_word = &tuning[word];
  sel.double_word = &tuning[8 + word];
  sel.align_suspended = false;
  sel.measuring_copy = false;
  sel.use_copy = false;
  if (sel.doubling)
    ChooseDoubling(sel, static_cast<size_t>(table.bytes_per_pixel) * sel.width_factor * src_w);
  // Direct row and band kernels are used only on the vector path without vertical doubling.
  const bool direct = vector && !sel.doubling;
  sel.kernel = direct ? cursor.kernels->row[KindOf(table.family)][wide][grey] : nullptr;
  sel.band = direct ? cursor.kernels->band[KindOf(table.family)][wide][grey] : nullptr;
  sel.kernel_swap = swap && IsPacked(table.family);
}

void RunGroup(Selection& sel, ConversionCursor& c, int n, bool odd_x) {
  const GroupRoutine g = odd_x ? sel.odd : sel.even;
  if (!sel.doubling) {
    g(c, n);
    return;
  }
  const bool measuring = sel.measuring_copy;
  // While measuring, a clear bit 1 in the word means this run copies.
  const bool copy = measuring ? !(*sel.double_word & 2) : sel.use_copy;
  const uint32_t start = measuring ? ReadTimeStamp() : 0;
  if (copy)
    ConvertAndCopy(*sel.converter, c, g, n);
  else
    ConvertTwice(c, g, n);
  if (measuring) UpdateDoubling(sel, ReadTimeStamp() - start);
}

}  // namespace dova
