/*
 * Decodes the batches that refill a plane's value streams. StartPlaneStreams carves the shared
 * storage into one area per stream and reads the plane's symbol coders. RefillStreams, called
 * before each block row, then reads a length and a batch for every stream that has been read to
 * its end. Each batch reader works on a copy of the bit reader and writes it back, filling the
 * stream's byte area, or for the DC streams the int16_t view of the same area. A fault is recorded
 * once in ps.status and stops further refills until the next StartPlaneStreams.
 */
#include "video/value_streams.h"

#include <cstring>

namespace dova {
namespace {

// All n values of a batch equal v.
inline void FillBytes(uint8_t* out, uint32_t n, uint8_t v) { std::memset(out, v, n); }

// Block types and scaled sub-types: a fill, or symbols below 12 as values and
// 12 to 15 repeating the last value 4, 8, 12 or 32 times.
bool ReadTypeBatch(BitReader& reader, SymbolCoder& symbols, uint8_t* out, uint32_t n) {
  // Works on a copy and stores it back at the end, also after a failed repeat, so the caller's
  // reader ends where decoding stopped.
  BitReader r = reader;
  bool ok = true;
  // A set bit means the whole batch is one 4-bit value.
  if (ReadBit(r)) {
    FillBytes(out, n, static_cast<uint8_t>(ReadBits(r, 4)));
  } else {
    const SymbolCoder& coder = PrepareSymbolCoder(symbols);
    static constexpr uint32_t kRepeat[4] = {4, 8, 12, 32};
    // A repeat before any value repeats 0.
    uint8_t last = 0;
    uint32_t count = 0;
    while (count < n) {
      uint32_t symbol = DecodeSymbol(r, coder);
      if (symbol < 12) {
        last = static_cast<uint8_t>(symbol);
        out[count++] = last;
        continue;
      }
      uint32_t repeat = kRepeat[symbol - 12];
      // A repeat must fit in what is left: with n = 10 and count = 3, symbol 13 (8 values) fits,
      // while symbol 15 (32) fails the batch.
      if (repeat > n - count) {
        ok = false;
        break;
      }
      // Repeats are whole groups of four values.
      const uint32_t group = last * 0x01010101u;
      // memcpy of the four-byte group works at any alignment of count; with last = 3, count = 1
      // and symbol 13 it fills out[1..8] and leaves count at 9.
      for (uint32_t end = count + repeat; count < end; count += 4) std::memcpy(out + count, &group, 4);
    }
  }
  reader = r;
  return ok;
}

// One colour: the high nibble with the coder of the current context, then the
// low nibble; older revisions store sign and magnitude around 128.
inline uint8_t ReadColour(BitReader& r, PlaneStreams& ps, uint32_t& context) {
  // The high nibble's coder is picked by the previous colour's high nibble and prepared on each
  // call; the low-nibble coder must already be prepared by the caller.
  uint32_t high = DecodeSymbol(r, PrepareSymbolCoder(ps.high_nibble[context]));
  uint32_t low = DecodeSymbol(r, ps.colours);
  context = high;
  uint32_t v = high * 16 + low;
  // Sign and magnitude: v = 5 gives 133, v = 130 gives 126, and v = 128 stays 128.
  if (ps.signed_colours) v = v < 128 ? 128 + v : 256 - v;
  return static_cast<uint8_t>(v);
}

void ReadColourBatch(BitReader& reader, PlaneStreams& ps, uint8_t* out, uint32_t n) {
  BitReader r = reader;
  // The context carries over from the previous batch of this plane and is saved back at the end.
  uint32_t context = ps.colour_context;
  // ReadColour decodes low nibbles with ps.colours directly, so it is prepared here first.
  PrepareSymbolCoder(ps.colours);
  if (ReadBit(r)) {
    // A fill decodes one colour, so the context advances only once for the whole batch.
    FillBytes(out, n, ReadColour(r, ps, context));
  } else {
    for (uint32_t i = 0; i < n; ++i) out[i] = ReadColour(r, ps, context);
  }
  ps.colour_context = context;
  reader = r;
}

void ReadPatternBatch(BitReader& reader, SymbolCoder& symbols, uint8_t* out, uint32_t n) {
  BitReader r = reader;
  const SymbolCoder& coder = PrepareSymbolCoder(symbols);
  for (uint32_t i = 0; i < n; ++i) {
    // Pattern bytes are coded low nibble first, then high nibble, both from the same coder.
    uint32_t low = DecodeSymbol(r, coder);
    uint32_t high = DecodeSymbol(r, coder);
    out[i] = static_cast<uint8_t>(high * 16 + low);
  }
  reader = r;
}

inline uint8_t SignedByte(uint32_t magnitude, BitReader& r) {
  // The sign bit is present only for a nonzero magnitude; a negative value is stored as its
  // two's-complement byte, e.g. 3 with the bit set gives 0xFD, which TakeMotion reads back as -3.
  if (magnitude != 0 && ReadBit(r)) return static_cast<uint8_t>(0u - magnitude);
  return static_cast<uint8_t>(magnitude);
}

// A motion coder's lookup: each value of the next bits decodes to the mapped
// symbol and, when it is not 0, the sign bit after its code.
void FillMotionLookup(SymbolCoder& symbols, uint16_t* lookup) {
  const SymbolCoder& coder = PrepareSymbolCoder(symbols);
  for (uint32_t j = 0; j < (1u << kMotionLookupBits); ++j) {
    // Only the low kSymbolLookupBits bits of j select the symbol code; the extra top bit is where
    // the sign falls when the code takes the full width.
    const uint32_t entry = coder.lookup[j & ((1u << kSymbolLookupBits) - 1)];
    // The coder's entry holds the code length above its low 4 bits and the symbol in them.
    uint32_t length = entry >> 4;
    const uint32_t magnitude = entry & 15;
    uint32_t value = magnitude;
    if (magnitude != 0) {
      // The sign is the bit just past the code: length 3, magnitude 2 and bit 3 of j set give
      // value 0xFE and length 4, stored as 0x04FE.
      if ((j >> length) & 1) value = 0u - magnitude;
      ++length;
    }
    lookup[j] = static_cast<uint16_t>(length << 8 | (value & 0xFF));
  }
}

void ReadMotionBatch(BitReader& reader, PlaneStreams& ps, int axis, uint8_t* out, uint32_t n) {
  BitReader r = reader;
  if (ReadBit(r)) {
    uint32_t m = ReadBits(r, 4);
    FillBytes(out, n, SignedByte(m, r));
  } else {
    const uint16_t* lookup = ps.motion_lookup[axis];
    // Filling prepares motion[axis], so the table is built once per coder and later batches reuse
    // it; lookup already points at the array being filled.
    if (!ps.motion[axis].ready) FillMotionLookup(ps.motion[axis], ps.motion_lookup[axis]);
    for (uint32_t i = 0; i < n; ++i) {
      // Each value costs one peek: the entry gives the bits to skip (code plus any sign) and the
      // signed byte.
      const uint32_t entry = lookup[PeekBits(r, kMotionLookupBits)];
      SkipBits(r, entry >> 8);
      out[i] = static_cast<uint8_t>(entry);
    }
  }
  reader = r;
}

// DC values: a first value, then groups of eight deltas of w bits each (a
// group with w = 0 repeats the previous value). Values wrap at 16 bits.
void ReadDcBatch(BitReader& reader, bool inter, int16_t* out, uint32_t n) {
  BitReader r = reader;
  uint16_t value;
  // Inter DC starts from a 10-bit magnitude, with a sign bit when it is nonzero; intra DC starts
  // from an unsigned 11-bit value.
  if (inter) {
    uint32_t magnitude = ReadBits(r, 10);
    value = static_cast<uint16_t>(magnitude != 0 && ReadBit(r) ? 0u - magnitude : magnitude);
  } else {
    value = static_cast<uint16_t>(ReadBits(r, 11));
  }
  // out[0] is written unconditionally; RefillStreams never calls with n = 0.
  out[0] = static_cast<int16_t>(value);
  for (uint32_t i = 1; i < n;) {
    // Groups hold at most eight values: with n = 10, i = 1..8 form one group and i = 9 a group of
    // one, each with its own 4-bit width.
    uint32_t group_end = n - i < 8 ? n : i + 8;
    uint32_t w = ReadBits(r, 4);
    for (; i < group_end; ++i) {
      if (w != 0) {
        uint32_t d = ReadBits(r, w);
        // A delta of 0 takes no sign bit.
        value = static_cast<uint16_t>(d != 0 && ReadBit(r) ? value - d : value + d);
      }
      out[i] = static_cast<int16_t>(value);
    }
  }
  reader = r;
}

void ReadRunBatch(BitReader& reader, SymbolCoder& symbols, uint8_t* out, uint32_t n) {
  BitReader r = reader;
  // As in type batches: a set bit fills the batch with one 4-bit value, otherwise each value is
  // one symbol.
  if (ReadBit(r)) {
    FillBytes(out, n, static_cast<uint8_t>(ReadBits(r, 4)));
  } else {
    const SymbolCoder& coder = PrepareSymbolCoder(symbols);
    for (uint32_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(DecodeSymbol(r, coder));
  }
  reader = r;
}

}  // namespace

size_t StreamStorageBytes(int stream, uint32_t stride) {
  // Sized from the luma stride rather than the plane width, so each area holds the capacity of any
  // plane no wider than stride.
  size_t columns = stream == kScaledTypes ? stride / 16 : stride / 8;
  // DC areas hold 512 + columns int16_t values, rounded up to 4 bytes: stride 640 gives 80 columns
  // and (160 + 1027) & ~3 = 1184 = 2 × 592.
  if (stream == kIntraDc || stream == kInterDc) return (columns * 2 + 1027) & ~size_t{3};
  // Byte areas hold 512 + columns × count values, rounded up to 4: colours at stride 640 give 80 ×
  // 64 + 515 = 5635, masked to 5632.
  return (columns * kStreamCountPerColumn[stream] + 515) & ~size_t{3};
}

size_t AllStreamStorageBytes(uint32_t stride) {
  size_t total = 0;
  // Each term is a multiple of 4, so the sum is the span StartPlaneStreams walks with the same
  // stride.
  for (int s = 0; s < kStreamCount; ++s) total += StreamStorageBytes(s, stride);
  return total;
}

void StartPlaneStreams(PlaneStreams& ps, BitReader& r, uint8_t* storage, uint32_t stride, uint32_t plane_width,
                       bool signed_colours) {
  // Areas lie back to back in stream order; capacity comes from plane_width, so chroma planes use
  // only part of each luma-sized area.
  for (int s = 0; s < kStreamCount; ++s) {
    ps.streams[s] = ValueStream{};
    ps.streams[s].capacity = StreamCapacity(s, plane_width);
    ps.streams[s].length_bits = StreamLengthBits(ps.streams[s].capacity);
    ps.bytes[s] = storage;
    storage += StreamStorageBytes(s, stride);
  }
  // The DC views alias their byte areas; the 4-byte alignment of storage and of every area size
  // keeps them aligned for int16_t.
  ps.dc[0] = reinterpret_cast<int16_t*>(ps.bytes[kIntraDc]);
  ps.dc[1] = reinterpret_cast<int16_t*>(ps.bytes[kInterDc]);
  ps.colour_context = 0;
  ps.signed_colours = signed_colours;
  ps.status = kVideoOk;

  ps.block_types = ReadSymbolCoder(r);
  ps.scaled_types = ReadSymbolCoder(r);
  for (SymbolCoder& coder : ps.high_nibble) coder = ReadSymbolCoder(r);
  ps.colours = ReadSymbolCoder(r);
  ps.patterns = ReadSymbolCoder(r);
  ps.motion[0] = ReadSymbolCoder(r);
  ps.motion[1] = ReadSymbolCoder(r);
  ps.run_lengths = ReadSymbolCoder(r);
  // Overrun is checked once, after all 23 coder headers have been read.
  if (Overrun(r)) ps.status = kVideoDataOverrun;
}

void RefillStreams(PlaneStreams& ps, BitReader& r) {
  // Stops at the first fault; on later rows it does nothing until StartPlaneStreams resets status.
  for (int id = 0; id < kStreamCount && ps.status == kVideoOk; ++id) {
    ValueStream& s = ps.streams[id];
    // Only a stream read to its end takes a new batch; a partly read one keeps its values for the
    // next row.
    if (s.exhausted || s.read_pos != s.end_pos) continue;
    uint32_t n = ReadBits(r, s.length_bits);
    // Positions reset before any check, so a stream whose batch fails reads as empty and TakeByte
    // reports it dry.
    s.read_pos = 0;
    s.end_pos = 0;
    // A zero length ends the stream for the rest of the plane.
    if (n == 0) {
      s.exhausted = true;
      continue;
    }
    // length_bits can encode more than capacity: capacity 592 gives 10 bits, so an n of 593 to
    // 1023 is rejected here.
    if (n > s.capacity) {
      ps.status = kVideoBadBatch;
      break;
    }
    bool ok = true;
    switch (id) {
      case kBlockTypes: ok = ReadTypeBatch(r, ps.block_types, ps.bytes[id], n); break;
      case kScaledTypes: ok = ReadTypeBatch(r, ps.scaled_types, ps.bytes[id], n); break;
      case kColours: ReadColourBatch(r, ps, ps.bytes[id], n); break;
      case kPatterns: ReadPatternBatch(r, ps.patterns, ps.bytes[id], n); break;
      case kMotionX: ReadMotionBatch(r, ps, 0, ps.bytes[id], n); break;
      case kMotionY: ReadMotionBatch(r, ps, 1, ps.bytes[id], n); break;
      case kIntraDc: ReadDcBatch(r, false, ps.dc[0], n); break;
      case kInterDc: ReadDcBatch(r, true, ps.dc[1], n); break;
      case kRunLengths: ReadRunBatch(r, ps.run_lengths, ps.bytes[id], n); break;
    }
    // end_pos is set only after a clean batch, so values from a failed or overrunning batch are
    // never handed out.
    if (!ok) ps.status = kVideoBadBatch;
    else if (Overrun(r)) ps.status = kVideoDataOverrun;
    else s.end_pos = n;
  }
}

}  // namespace dova
