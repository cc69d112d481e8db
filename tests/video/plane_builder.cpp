/*
 * Turns rows of stream values and direct bits into the bits of one plane, and aborts on anything
 * the format cannot carry. Finish first writes each coder slot's table header, then walks the
 * rows. Whenever a stream has used up its last batch, Finish writes the size and contents of the
 * next batch through WriteBatch, and only then the row's direct bits. A batch always covers whole
 * rows. One context value runs through the whole plane, so that each colour's high nibble is coded
 * with the coder chosen by the colour before it.
 */
#include "plane_builder.h"

#include <cstdio>
#include <cstdlib>

#include "video/code_tables.h"

namespace dova::test {
namespace {

// The builder is given only what the bitstream can carry; anything else is a
// mistake in the test that uses it.
void Require(bool condition, const char* what) {
  // Prints what went wrong and aborts, so a test that asks for something the bitstream cannot hold
  // stops at once.
  if (condition) return;
  std::fprintf(stderr, "PlaneBuilder: %s\n", what);
  std::abort();
}

}  // namespace

// width_ sizes every batch through StreamCapacity, and signed_colours_ selects the older colour
// form in WriteBatch.
PlaneBuilder::PlaneBuilder(uint32_t width, bool signed_colours) : width_(width), signed_colours_(signed_colours) {}

void PlaneBuilder::BeginRow() { rows_.emplace_back(); }

// Must follow a BeginRow, because values go to the last row. Within a stream, values are written
// in the order they are given.
void PlaneBuilder::Value(int stream, int32_t v) { rows_.back().values[stream].push_back(v); }

void PlaneBuilder::PutSymbol(BitWriter& w, int slot, uint32_t symbol) const {
  // The slot's table number picks the code word table for the symbol. It is 0 unless SetTable
  // chose another.
  CodeWord code = kCodeWords[tables_[slot]][symbol];
  w.PutBits(code.bits, code.length);
}

void PlaneBuilder::WriteBatch(BitWriter& w, int stream, const std::vector<int32_t>& v, uint32_t& context) const {
  size_t n = v.size();
  bool same = true;
  // When all values are equal, several streams write a flag bit of 1 and a single value instead of
  // the whole batch.
  for (int32_t x : v) same = same && x == v[0];
  switch (stream) {
    case kBlockTypes:
    case kScaledTypes: {
      int slot = stream == kBlockTypes ? kSlotBlockTypes : kSlotScaledTypes;
      w.PutBit(same);
      if (same) {
        w.PutBits(static_cast<uint32_t>(v[0]), 4);
        break;
      }
      // Repeat symbols 12 to 15 stand for 32, 12, 8 or 4 copies of the last value written, which
      // starts at 0, and the largest count that fits the run is used. For 0 0 0 0 0 3, the run of
      // 5 zeros gives symbol 12 (four zeros), then 0, then 3.
      int32_t last = 0;
      for (size_t i = 0; i < n;) {
        size_t run = 0;
        while (i + run < n && v[i + run] == last) ++run;
        static constexpr uint32_t kRepeat[4][2] = {{32, 15}, {12, 14}, {8, 13}, {4, 12}};
        bool repeated = false;
        for (auto [count, symbol] : kRepeat) {
          if (run >= count) {
            PutSymbol(w, slot, symbol);
            i += count;
            repeated = true;
            break;
          }
        }
        if (repeated) continue;
        // Values 12 to 15 would read back as repeat symbols, so they can only go through the
        // single-value form above.
        Require(v[i] < 12, "types 12 to 15 need a batch of one value");
        PutSymbol(w, slot, static_cast<uint32_t>(v[i]));
        last = v[i++];
      }
      break;
    }
    case kColours: {
      auto put_colour = [&](int32_t stored) {
        uint32_t raw = static_cast<uint32_t>(stored);
        if (signed_colours_) {
          Require(stored != 0, "older revisions cannot store colour 0");
          // In the older form, 133 is stored as raw 5, and 1 to 127 become 255 down to 129. A
          // colour of 0 would need raw 256.
          raw = stored >= 128 ? static_cast<uint32_t>(stored - 128) : static_cast<uint32_t>(256 - stored);
        }
        // The previous colour's high nibble picks one of the sixteen high-nibble coders. The low
        // nibble always uses the colour coder.
        PutSymbol(w, kSlotHighNibble + static_cast<int>(context), raw >> 4);
        PutSymbol(w, kSlotColours, raw & 15);
        context = raw >> 4;
      };
      w.PutBit(same);
      if (same) {
        put_colour(v[0]);
      } else {
        for (int32_t x : v) put_colour(x);
      }
      break;
    }
    case kPatterns:
      for (int32_t x : v) {
        // Each pattern byte goes as two symbols, low nibble first.
        PutSymbol(w, kSlotPatterns, static_cast<uint32_t>(x) & 15);
        PutSymbol(w, kSlotPatterns, static_cast<uint32_t>(x) >> 4);
      }
      break;
    case kMotionX:
    case kMotionY: {
      int slot = stream == kMotionX ? kSlotMotionX : kSlotMotionY;
      // This is checked before the same flag, so the single-value form is held to the same range.
      for (int32_t x : v) Require(x >= -15 && x <= 15, "motion values are -15 to 15");
      w.PutBit(same);
      if (same) {
        w.PutSigned(v[0], 4);
        break;
      }
      for (int32_t x : v) {
        // The magnitude goes as a symbol, followed by a sign bit (1 for negative) only when the
        // value is not zero.
        PutSymbol(w, slot, static_cast<uint32_t>(std::abs(x)));
        if (x != 0) w.PutBit(x < 0);
      }
      break;
    }
    case kIntraDc:
    case kInterDc: {
      if (stream == kIntraDc)
        w.PutBits(static_cast<uint32_t>(v[0]), 11);
      else
        w.PutSigned(v[0], 10);
      // After the first value, the differences from each previous value go in groups of eight, and
      // the last group may be shorter. With 11 values, the groups are 1..8 and 9..10.
      for (size_t i = 1; i < n; i += 8) {
        size_t end = n - i < 8 ? n : i + 8;
        // The width is the smallest bit count whose 1 << width exceeds every difference magnitude
        // in the group. A largest difference of 3 gives 2; a group of all-zero differences gives
        // 0.
        uint32_t width = 0;
        for (size_t k = i; k < end; ++k)
          while ((uint32_t{1} << width) <= static_cast<uint32_t>(std::abs(v[k] - v[k - 1]))) ++width;
        w.PutBits(width, 4);
        // A width of 0 means every value in the group equals its predecessor, so no difference
        // bits follow.
        if (width == 0) continue;
        for (size_t k = i; k < end; ++k) w.PutSigned(v[k] - v[k - 1], width);
      }
      break;
    }
    case kRunLengths:
      w.PutBit(same);
      if (same) {
        w.PutBits(static_cast<uint32_t>(v[0]), 4);
        break;
      }
      for (int32_t x : v) PutSymbol(w, kSlotRunLengths, static_cast<uint32_t>(x));
      break;
  }
}

std::vector<uint8_t> PlaneBuilder::Finish() const {
  BitWriter w;
  // Each slot gets a 4-bit table number. Only a non-zero table is followed by 11 bits of map.
  for (uint8_t table : tables_) {
    w.PutBits(table, 4);
    if (table != 0) w.PutBits(0, 1 + 2 + 8);  // merge form, depth 0, pairs in order: the identity
  }
  size_t row_count = rows_.size();
  uint32_t context = 0;
  size_t remaining[kStreamCount] = {};
  bool exhausted[kStreamCount] = {};
  for (size_t row = 0; row < row_count; ++row) {
    for (int s = 0; s < kStreamCount; ++s) {
      // A new batch starts only when the previous one is used up. Once a stream has written an
      // empty batch, it writes nothing more.
      if (remaining[s] != 0 || exhausted[s]) continue;
      // A batch takes whole rows, as many as fit the stream's capacity.
      uint32_t capacity = StreamCapacity(s, width_);
      std::vector<int32_t> batch;
      // Rows are taken until the next row would overflow the capacity; rows with no values for
      // this stream cost nothing. If the first row alone overflows, the batch stays empty and the
      // Require below aborts.
      for (size_t k = row; k < row_count && batch.size() + rows_[k].values[s].size() <= capacity; ++k)
        batch.insert(batch.end(), rows_[k].values[s].begin(), rows_[k].values[s].end());
      w.PutBits(static_cast<uint32_t>(batch.size()), StreamLengthBits(capacity));
      // A size of 0 ends the stream for the rest of the plane.
      if (batch.empty()) {
        exhausted[s] = true;
        continue;
      }
      WriteBatch(w, s, batch, context);
      remaining[s] = batch.size();
    }
    for (int s = 0; s < kStreamCount; ++s) {
      // Each row takes its values from the open batches. This check fails only when a row holds
      // more values than a batch can hold.
      Require(remaining[s] >= rows_[row].values[s].size(), "a row needs more values than a batch holds");
      remaining[s] -= rows_[row].values[s].size();
    }
    std::vector<uint8_t> bits = rows_[row].bits.Bytes();
    size_t count = rows_[row].bits.bit_count();
    // The row's direct bits are copied one at a time from the row's own writer. They come after
    // any batch data written at the start of that row.
    for (size_t i = 0; i < count; ++i) w.PutBit(bits[i / 8] >> (i % 8));
  }
  w.AlignToWord();
  return w.Bytes();
}

}  // namespace dova::test
