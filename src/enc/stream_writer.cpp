/*
 * Lays out and writes one plane's value streams ahead of the plane's recorded block bits.
 * WritePlane first plans every stream with Plan, which cuts the values at rows and lets the
 * chooser merge neighbouring pieces priced by BatchCost. It then expands type batches into
 * symbols, counts symbols per coder, has the chooser pick each coder and writes the coder headers.
 * Finally it walks the rows, writing a stream's next batch whenever the previous one is used up,
 * followed by that row's bits. SymbolCosts carry prices from one plane to the next, and
 * StreamFormCoverage accumulates which forms were written.
 */
#include "enc/stream_writer.h"

#include <algorithm>
#include <cmath>

namespace dova {
namespace {


// The two DC streams keep signed values in v.dc; every other stream keeps bytes in v.bytes.
bool IsByteStream(int s) { return s != kIntraDc && s != kInterDc; }

// Estimates WriteBatch's delta coding: magnitude bits, plus a sign bit when nonzero, plus half a
// bit as this delta's share of the group's 4-bit width. For d = -5 that is 3 + 1 + 0.5 = 4.5.
float DcDeltaBits(int32_t d) {
  uint32_t m = d < 0 ? 0u - static_cast<uint32_t>(d) : static_cast<uint32_t>(d);
  float bits = 0.5f;  // share of the group's width field
  while (m) {
    bits += 1;
    m >>= 1;
  }
  return bits + (d != 0 ? 1.0f : 0.0f);
}

// Bit count needed to hold m: 0 for 0, 3 for 5 or 7.
uint32_t WidthOf(uint32_t m) {
  uint32_t w = 0;
  while (m >> w) ++w;
  return w;
}

// Planned symbols of a run of `count` values v in a type batch, starting after
// a value `last`: a literal v first (unless v == last), then the cheapest mix
// of literals and repeat symbols 12..15 (4, 8, 12, 32 values).
template <class Emit>
void ExpandRun(uint32_t v, uint32_t count, uint32_t last, const float len[16], Emit&& emit) {
  // A repeat symbol repeats the previous value, so the first value of a run needs a literal unless
  // it continues the last one.
  if (v != last) {
    emit(v);
    --count;
  }
  static constexpr uint32_t kRepeat[4] = {4, 8, 12, 32};
  // cost[k]: cheapest way to produce k more values; step[k]: the first symbol.
  // The scratch arrays grow to the longest run once and are reused.
  static thread_local std::vector<float> cost;
  static thread_local std::vector<uint8_t> step;
  // The arrays only grow, so each needs count + 1 entries for this run.
  if (cost.size() < count + 1) {
    cost.resize(count + 1);
    step.resize(count + 1);
  }
  cost[0] = 0;
  // Dynamic program over run length. Ties keep the literal because the test is strict. With every
  // length at 4, nine remaining values give cost[8] = 4 (repeat 8) and cost[9] = 8 (a literal
  // first), so a run of ten 3s after last = 0 is emitted as 3, 3, 13.
  for (uint32_t k = 1; k <= count; ++k) {
    cost[k] = cost[k - 1] + len[v];
    step[k] = static_cast<uint8_t>(v);
    for (int r = 0; r < 4; ++r)
      if (kRepeat[r] <= k && cost[k - kRepeat[r]] + len[12 + r] < cost[k]) {
        cost[k] = cost[k - kRepeat[r]] + len[12 + r];
        step[k] = static_cast<uint8_t>(12 + r);
      }
  }
  while (count > 0) {
    uint32_t sym = step[count];
    emit(sym);
    // Each symbol stands for either one value or the repeat count it names.
    count -= sym >= 12 ? kRepeat[sym - 12] : 1;
  }
}

}  // namespace

// Starting prices before any plane has been coded: 4 bits per symbol, except block types, where 0
// costs 1.5 bits and every other value 4.5.
void SymbolCosts::Reset() {
  for (int c = 0; c < kCoderCount; ++c)
    for (int v = 0; v < 16; ++v) length[c][v] = 4;
  for (int v = 0; v < 16; ++v) length[kCoderBlockTypes][v] = v == 0 ? 1.5f : 4.5f;
}

// ORs each flag, so coverage accumulates over every plane merged into it.
void StreamFormCoverage::Merge(const StreamFormCoverage& o) {
  for (int s = 0; s < kStreamCount; ++s) {
    fill[s] |= o.fill[s];
    exhausted[s] |= o.exhausted[s];
    multi_row[s] |= o.multi_row[s];
  }
  for (int i = 0; i < 4; ++i) repeat[i] |= o.repeat[i];
  for (int i = 0; i < 16; ++i) table[i] |= o.table[i];
  form[0] |= o.form[0];
  form[1] |= o.form[1];
}

// Cost of one batch over values [begin, end): header, fill flag and body,
// with fill chosen when it is cheaper (and possible).
float StreamWriter::BatchCost(int s, const PlaneValues& v, uint32_t begin, uint32_t end, const SymbolCosts& c,
                              bool& fill) const {
  // Cleared first, so the DC and pattern paths, which never fill, report false.
  fill = false;
  if (s == kIntraDc || s == kInterDc) {
    const std::vector<int16_t>& d = v.dc[s - kIntraDc];
    float bits = s == kIntraDc ? 11.0f : 11.0f;
    // After the first, each value is priced as a delta from the one before it.
    for (uint32_t i = begin + 1; i < end; ++i) bits += DcDeltaBits(d[i] - d[i - 1]);
    return bits;
  }
  const std::vector<uint8_t>& b = v.bytes[s];
  bool all_equal = true;
  // Only an all-equal batch can be sent as a fill.
  for (uint32_t i = begin + 1; i < end && all_equal; ++i) all_equal = b[i] == b[begin];
  float body = 0;
  switch (s) {
    case kBlockTypes:
    case kScaledTypes: {
      const float* len = c.length[s == kBlockTypes ? kCoderBlockTypes : kCoderScaledTypes];
      uint32_t last = 0;
      for (uint32_t i = begin; i < end;) {
        uint32_t j = i;
        while (j < end && b[j] == b[i]) ++j;
        // Values 12..15 are the repeat symbols, so they cannot be sent as types. Such a batch is
        // priced kNoCost.
        if (b[i] >= 12) {
          body = kNoCost;
          break;
        }
        ExpandRun(b[i], j - i, last, len, [&](uint32_t sym) { body += len[sym]; });
        last = b[i];
        i = j;
      }
      // A fill is the flag plus a 4-bit value, as WriteBatch writes it. It is taken only when the
      // coded body costs more.
      if (all_equal && 4 < body) {
        fill = true;
        return 1 + 4;
      }
      return 1 + body;
    }
    case kColours: {
      // The high-nibble coder is chosen by the previous colour's high nibble, even across batches.
      // This matches colour_context_ in WriteBatch, including after a fill, whose values are all
      // equal.
      uint32_t ctx = begin > 0 ? RawColour(b[begin - 1], old_revision_) >> 4 : 0;
      float first = 0;
      for (uint32_t i = begin; i < end; ++i) {
        uint32_t raw = RawColour(b[i], old_revision_);
        float cost = c.length[kCoderHighNibble + ctx][raw >> 4] + c.length[kCoderColours][raw & 15];
        if (i == begin) first = cost;
        body += cost;
        ctx = raw >> 4;
      }
      // A fill sends just the first colour, so it wins whenever the later colours add any cost.
      if (all_equal && first < body) {
        fill = true;
        return 1 + first;
      }
      return 1 + body;
    }
    case kPatterns:
      for (uint32_t i = begin; i < end; ++i)
        body += c.length[kCoderPatterns][b[i] & 15] + c.length[kCoderPatterns][b[i] >> 4];
      // Patterns have no fill flag. Each byte goes out as two nibbles through the same coder, low
      // nibble first.
      return body;
    case kMotionX:
    case kMotionY: {
      const float* len = c.length[s == kMotionX ? kCoderMotionX : kCoderMotionY];
      for (uint32_t i = begin; i < end; ++i) {
        int32_t m = static_cast<int8_t>(b[i]);
        // Magnitude through the coder, plus one sign bit when it is nonzero.
        body += len[std::abs(m)] + (m != 0);
      }
      if (all_equal && 4 + (b[begin] != 0) < body) {
        fill = true;
        return 1 + 4 + (b[begin] != 0);
      }
      return 1 + body;
    }
    default: {  // run lengths
      for (uint32_t i = begin; i < end; ++i) body += c.length[kCoderRunLengths][b[i]];
      if (all_equal && 4 < body) {
        fill = true;
        return 1 + 4;
      }
      return 1 + body;
    }
  }
}

void StreamWriter::Plan(int s, const PlaneValues& v, uint32_t capacity, uint32_t length_bits, const SymbolCosts& c,
                        StreamChooser& choices) {
  std::vector<Batch>& out = batches_[s];
  out.clear();
  // The length field caps a batch too. For example, length_bits = 5 allows at most 31 values
  // whatever the capacity.
  uint32_t max_n = std::min(capacity, (uint32_t{1} << length_bits) - 1);
  const std::vector<uint32_t>& row_end = v.row_end[s];
  // Mandatory pieces: each ends with a row that has values; rows without
  // values join the piece that follows them.
  uint32_t start_row = 0, begin = 0;
  bool have = false;
  Batch cur;
  float cur_cost = 0;
  for (uint32_t r = 0; r < v.rows; ++r) {
    uint32_t end = row_end[r];
    uint32_t row_begin = r > 0 ? row_end[r - 1] : 0;
    // Rows without values add no piece; start_row carries them into the next piece.
    if (end == row_begin) continue;
    Batch piece;
    piece.first_row = start_row;
    piece.begin = begin;
    piece.end = end;
    // Each separately sent batch pays for its own length field.
    float piece_cost = BatchCost(s, v, piece.begin, piece.end, c, piece.fill) + length_bits;
    start_row = r + 1;
    begin = end;
    if (!have) {
      cur = piece;
      cur_cost = piece_cost;
      have = true;
      continue;
    }
    bool merge = false;
    bool merged_fill = false;
    float merged_cost = 0;
    // Merging is offered only when the joined batch still fits; otherwise the current batch is
    // closed.
    if (piece.end - cur.begin <= max_n) {
      merged_cost = BatchCost(s, v, cur.begin, piece.end, c, merged_fill) + length_bits;
      // The merged batch keeps growing as long as the chooser keeps agreeing. The cheapest chooser
      // also merges on a tie.
      merge = choices.MergeBatches(merged_cost, cur_cost + piece_cost);
    }
    if (merge) {
      cur.end = piece.end;
      cur.fill = merged_fill;
      cur_cost = merged_cost;
    } else {
      out.push_back(cur);
      cur = piece;
      cur_cost = piece_cost;
    }
  }
  if (have) out.push_back(cur);
  // Trailing rows without values, or a stream with no values at all, get an empty batch.
  // WritePlane treats that batch as the end of the stream.
  if (start_row < v.rows) {
    Batch exhaust;
    exhaust.first_row = start_row;
    exhaust.begin = exhaust.end = begin;
    out.push_back(exhaust);
  }
  // All-equal batches of bytes that may be sent the long way (a type batch
  // of repeat symbols may not).
  for (Batch& b : out)
    if (b.fill && IsByteStream(s) && !(s <= kScaledTypes && v.bytes[s][b.begin] >= 12) && choices.SpellOutFill())
      b.fill = false;
}

// Appends the batch's symbols to type_symbols_[s] and records their range in the batch. It uses
// the same run expansion and the same start of last = 0 as BatchCost, so the written symbols are
// the ones that were priced.
void StreamWriter::ExpandTypes(int s, const PlaneValues& v, Batch& b, const SymbolCosts& c) {
  std::vector<uint8_t>& sym = type_symbols_[s];
  b.symbol_begin = static_cast<uint32_t>(sym.size());
  const std::vector<uint8_t>& vals = v.bytes[s];
  const float* len = c.length[s == kBlockTypes ? kCoderBlockTypes : kCoderScaledTypes];
  uint32_t last = 0;
  for (uint32_t i = b.begin; i < b.end;) {
    uint32_t j = i;
    while (j < b.end && vals[j] == vals[i]) ++j;
    ExpandRun(vals[i], j - i, last, len, [&](uint32_t x) { sym.push_back(static_cast<uint8_t>(x)); });
    last = vals[i];
    i = j;
  }
  b.symbol_end = static_cast<uint32_t>(sym.size());
}

// Length first; an empty batch is only its length field.
void StreamWriter::WriteBatch(int s, const PlaneValues& v, const Batch& b, uint32_t length_bits, BitWriter& out) {
  uint32_t n = b.end - b.begin;
  out.PutBits(n, length_bits);
  if (n == 0) return;
  auto put = [&](int coder, uint32_t value) {
    uint32_t bits, length;
    CodeOf(coders_[coder], value, bits, length);
    out.PutBits(bits, length);
  };
  auto put_colour = [&](uint32_t colour) {
    uint32_t raw = RawColour(colour, old_revision_);
    // A colour is sent as its high nibble, through a coder selected by the previous high nibble,
    // and its low nibble through one shared coder.
    put(kCoderHighNibble + static_cast<int>(colour_context_), raw >> 4);
    put(kCoderColours, raw & 15);
    colour_context_ = raw >> 4;
  };
  if (s == kIntraDc || s == kInterDc) {
    const std::vector<int16_t>& d = v.dc[s - kIntraDc];
    // The first value is absolute: 11 bits unsigned for intra, 10-bit signed for inter.
    if (s == kIntraDc)
      out.PutBits(static_cast<uint32_t>(d[b.begin]), 11);
    else
      out.PutSigned(d[b.begin], 10);
    // Deltas go out in groups of up to 8, each group after a 4-bit width. For deltas 3, -5, 0 the
    // OR of the magnitudes is 7, so w = 3. Width 0 means every delta in the group is 0, so nothing
    // more is written.
    for (uint32_t g = b.begin + 1; g < b.end; g += 8) {
      uint32_t g_end = std::min(b.end, g + 8), widest = 0;
      for (uint32_t i = g; i < g_end; ++i) {
        int32_t delta = d[i] - d[i - 1];
        widest |= delta < 0 ? 0u - static_cast<uint32_t>(delta) : static_cast<uint32_t>(delta);
      }
      uint32_t w = WidthOf(widest);
      out.PutBits(w, 4);
      if (w > 0)
        for (uint32_t i = g; i < g_end; ++i) out.PutSigned(d[i] - d[i - 1], w);
    }
    return;
  }
  const std::vector<uint8_t>& vals = v.bytes[s];
  if (s != kPatterns) out.PutBit(b.fill ? 1 : 0);
  switch (s) {
    case kBlockTypes:
    case kScaledTypes:
      if (b.fill) {
        // A fill writes the value as 4 raw bits, not as a coded symbol.
        out.PutBits(vals[b.begin], 4);
      } else {
        int coder = s == kBlockTypes ? kCoderBlockTypes : kCoderScaledTypes;
        for (uint32_t i = b.symbol_begin; i < b.symbol_end; ++i) put(coder, type_symbols_[s][i]);
      }
      break;
    case kColours:
      if (b.fill) {
        // The fill colour still updates colour_context_ for the next batch.
        put_colour(vals[b.begin]);
      } else {
        for (uint32_t i = b.begin; i < b.end; ++i) put_colour(vals[i]);
      }
      break;
    case kPatterns:
      for (uint32_t i = b.begin; i < b.end; ++i) {
        put(kCoderPatterns, vals[i] & 15);
        put(kCoderPatterns, vals[i] >> 4);
      }
      break;
    case kMotionX:
    case kMotionY: {
      int coder = s == kMotionX ? kCoderMotionX : kCoderMotionY;
      // A fill writes just its first value, with a raw 4-bit magnitude.
      for (uint32_t i = b.begin; i < (b.fill ? b.begin + 1 : b.end); ++i) {
        int32_t m = static_cast<int8_t>(vals[i]);
        if (b.fill)
          out.PutBits(static_cast<uint32_t>(std::abs(m)), 4);
        else
          put(coder, static_cast<uint32_t>(std::abs(m)));
        if (m != 0) out.PutBit(m < 0 ? 1 : 0);
      }
      break;
    }
    default:
      if (b.fill) {
        out.PutBits(vals[b.begin], 4);
      } else {
        for (uint32_t i = b.begin; i < b.end; ++i) put(kCoderRunLengths, vals[i]);
      }
      break;
  }
}

void StreamWriter::WritePlane(const PlaneValues& v, uint32_t plane_width, bool old_revision, SymbolCosts& costs,
                              StreamChooser& choices, BitWriter& out, StreamFormCoverage& coverage) {
  // Set before planning, because BatchCost's colour prices depend on it.
  old_revision_ = old_revision;
  uint32_t length_bits[kStreamCount];
  for (int s = 0; s < kStreamCount; ++s) {
    uint32_t capacity = StreamCapacity(s, plane_width);
    length_bits[s] = StreamLengthBits(capacity);
    Plan(s, v, capacity, length_bits[s], costs, choices);
  }
  // Symbol counts of the planned batches, coder by coder.
  for (auto& c : counts_) std::fill(c, c + 16, 0u);
  // The symbol stores restart with each plane; ExpandTypes appends to them.
  type_symbols_[0].clear();
  type_symbols_[1].clear();
  for (int s = 0; s <= kScaledTypes; ++s)
    for (Batch& b : batches_[s])
      if (!b.fill && b.end > b.begin) {
        ExpandTypes(s, v, b, costs);
        for (uint32_t i = b.symbol_begin; i < b.symbol_end; ++i) {
          uint32_t sym = type_symbols_[s][i];
          ++counts_[s == kBlockTypes ? kCoderBlockTypes : kCoderScaledTypes][sym];
          if (sym >= 12) coverage.repeat[sym - 12] = true;
        }
      }
  uint32_t ctx = 0;
  for (const Batch& b : batches_[kColours]) {
    // A fill colour batch codes only its first value. The context runs across batches exactly as
    // it does when writing.
    uint32_t end = b.fill && b.end > b.begin ? b.begin + 1 : b.end;
    for (uint32_t i = b.begin; i < end; ++i) {
      uint32_t raw = RawColour(v.bytes[kColours][i], old_revision_);
      ++counts_[kCoderHighNibble + ctx][raw >> 4];
      ++counts_[kCoderColours][raw & 15];
      ctx = raw >> 4;
    }
  }
  for (const Batch& b : batches_[kPatterns])
    for (uint32_t i = b.begin; i < b.end; ++i) {
      ++counts_[kCoderPatterns][v.bytes[kPatterns][i] & 15];
      ++counts_[kCoderPatterns][v.bytes[kPatterns][i] >> 4];
    }
  const int motion_coder[2] = {kCoderMotionX, kCoderMotionY};
  // Motion and run-length fills write raw bits, so only spelled-out batches feed their coders'
  // counts.
  for (int k = 0; k < 2; ++k)
    for (const Batch& b : batches_[kMotionX + k])
      if (!b.fill)
        for (uint32_t i = b.begin; i < b.end; ++i)
          ++counts_[motion_coder[k]][std::abs(static_cast<int8_t>(v.bytes[kMotionX + k][i]))];
  for (const Batch& b : batches_[kRunLengths])
    if (!b.fill)
      for (uint32_t i = b.begin; i < b.end; ++i) ++counts_[kCoderRunLengths][v.bytes[kRunLengths][i]];

  for (int c = 0; c < kCoderCount; ++c) {
    // Every coder's header is written before any batch, so the counts must cover everything this
    // plane will code.
    coders_[c] = choices.Coder(counts_[c]);
    coverage.table[coders_[c].table] = true;
    if (coders_[c].table != 0) coverage.form[coders_[c].form] = true;
    WriteCoderHeader(out, coders_[c]);
    // Carry the lengths to the next plane, softened so that values unused
    // here are not priced out for good.
    for (int x = 0; x < 16; ++x) costs.length[c][x] = 0.7f * coders_[c].length[x] + 0.3f * costs.length[c][x];
  }

  // Rows: refill every stream that is empty at the row's start, then the
  // row's block bits.
  size_t next[kStreamCount] = {};
  uint32_t remaining[kStreamCount] = {};
  bool exhausted[kStreamCount] = {};
  colour_context_ = 0;
  // A batch goes out just before the first row that uses it, ahead of that row's block bits.
  for (uint32_t r = 0; r < v.rows; ++r) {
    for (int s = 0; s < kStreamCount; ++s) {
      if (remaining[s] == 0 && !exhausted[s]) {
        // Batches end at row ends, so remaining reaches zero only at a row boundary.
        const Batch& b = batches_[s][next[s]++];
        WriteBatch(s, v, b, length_bits[s], out);
        remaining[s] = b.end - b.begin;
        // After an empty batch the stream takes no further batches.
        exhausted[s] = remaining[s] == 0;
        if (exhausted[s]) coverage.exhausted[s] = true;
        if (b.fill && b.end > b.begin) coverage.fill[s] = true;
        // The batch holds more values than this row uses.
        if (b.end > b.begin && (r == 0 ? 0 : v.row_end[s][r - 1]) + (b.end - b.begin) > v.row_end[s][r])
          coverage.multi_row[s] = true;
      }
      uint32_t used = v.row_end[s][r] - (r > 0 ? v.row_end[s][r - 1] : 0);
      remaining[s] -= used;
    }
    // Replays this row's block bits from the recorded range.
    v.bits.ReplayTo(out, r > 0 ? v.bits_row_end[r - 1] : 0, v.bits_row_end[r]);
  }
}

}  // namespace dova
