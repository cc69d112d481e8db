/*
 * Decodes one plane in rows of 8x8 blocks. Each step takes a block type from the block-type stream
 * and does one of three things: copies a span of unchanged blocks from the reference, decodes one
 * 8x8 block, or handles a 16x16 upscaled area. Most block assemblers build 64 samples in a packed
 * scratch array and then write them to the target at the plane stride. Motion, colours, patterns
 * and DC values come from the plane's value streams, and coefficient bits come from the shared bit
 * reader. A fault sets ps_.status, which both loops of Run test, so decoding stops after the
 * failing block.
 */
#include "video/plane_decoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "format/block_types.h"
#include "format/flags.h"
#include "video/coefficients.h"
#include "video/inverse_transform.h"
#include "video/scan_orders.h"
#include "video/value_streams.h"

namespace dova {
namespace {

// 8 bytes per row through a local, so source and target may overlap. Most
// blocks of a moving picture come through here: the loop is unrolled.
inline void CopyRows8(uint8_t* dst, uint32_t dst_stride, const uint8_t* src, uint32_t src_stride) {
#pragma GCC unroll 8
  // The eight bytes go through v, so a row is read whole before it is written; a stride of 8 on
  // either side reads or writes a packed scratch block.
  for (int row = 0; row < 8; ++row, dst += dst_stride, src += src_stride) {
    uint64_t v;
    std::memcpy(&v, src, 8);
    std::memcpy(dst, &v, 8);
  }
}

// Sets width bytes in each of rows rows to v; fills and DC-only blocks call it with width 8 or 16.
inline void FillRows(uint8_t* dst, uint32_t stride, uint8_t v, uint32_t width, uint32_t rows) {
  for (uint32_t row = 0; row < rows; ++row, dst += stride) std::memset(dst, v, width);
}

// Writes an 8x8 scratch block, each sample as a 2x2 square when scaled.
void PutScratch(uint8_t* dst, uint32_t stride, const uint8_t* block, bool scaled, uint32_t rows) {
  // Unscaled: rows is ignored and all eight rows of the packed block are copied.
  if (!scaled) {
    CopyRows8(dst, stride, block, 8);
    return;
  }
  // Output row y, column k takes sample (y / 2, k / 2), so each scratch row fills two target rows
  // of 16 bytes; with rows 8 only scratch rows 0 to 3 are written.
  for (uint32_t y = 0; y < rows; ++y, dst += stride) {
    const uint8_t* src = block + 8 * (y / 2);
    for (int k = 0; k < 16; ++k) dst[k] = src[k / 2];
  }
}

// Holds one plane's decode state (buffers, geometry, change map, bit reader r_ and value streams
// ps_) shared by Run and the block decoders it calls; target_ and reference_ may be the same
// buffer.
class PlaneDecoder {
 public:
  PlaneDecoder(uint8_t* target, const uint8_t* reference, const PlaneGeometry& g, int kind,
               const ChangeMap& change_map, const QuantTables& quant)
      : target_(target), reference_(reference), g_(g), kind_(kind), map_(change_map), quant_(quant) {}

  PlaneResult Run(const uint8_t* data, size_t size, const PlaneStorage& storage, uint32_t flags);

 private:
  void Mark(uint32_t x, uint32_t y) {
    // Kind 1 marks per 16x16 area, other kinds per 8x8 block; e.g. kind 1 at x 24, y 40 sets byte
    // 2 * columns + 1.
    uint32_t shift = kind_ == 1 ? 4 : 3;
    map_.bytes[(y >> shift) * map_.columns + (x >> shift)] = 1;
  }
  // The reference block at (x + dx, y + dy), or null when it leaves the plane.
  const uint8_t* MotionSource(uint32_t x, uint32_t y) {
    // Both motion values are taken, Y first, before the bounds test, so a rejected vector still
    // consumes them. The test uses the buffer's stride and rows, not the decode size; e.g. stride
    // 80, x 72, dx 4 gives sx 76, and 76 + 8 > 80 is rejected.
    int32_t dy = TakeMotion(ps_, kMotionY);
    int32_t dx = TakeMotion(ps_, kMotionX);
    int64_t sx = int64_t{x} + dx, sy = int64_t{y} + dy;
    if (sx < 0 || sy < 0 || sx + 8 > g_.stride || sy + 8 > g_.rows) return nullptr;
    return reference_ + static_cast<size_t>(sy) * g_.stride + static_cast<size_t>(sx);
  }
  uint32_t CopyRun(uint32_t x, uint32_t y);
  bool DecodeBlock(uint32_t type, uint32_t x, uint32_t y);
  bool DecodeScaled(uint32_t x, uint32_t y);
  bool AssembleRun(uint8_t block[64]);
  void AssemblePattern(uint8_t block[64]);
  void AssembleRaw(uint8_t block[64]);
  void ReadIntra(int16_t coefficients[64], const int32_t*& factors, bool& any_ac);

  uint8_t* target_;
  const uint8_t* reference_;
  PlaneGeometry g_;
  int kind_;
  ChangeMap map_;
  const QuantTables& quant_;
  BitReader r_;
  PlaneStreams ps_;
};

// Fills the block along one of sixteen scan orders. Each run has a bit choosing one colour for the
// whole run or one colour per sample, and a length byte giving 1 to 256 samples; a run past sample
// 64 is a fault. If exactly one sample remains, it takes a colour byte with no run header; e.g. i
// at 60 with length 3 leaves i at 63, so scan position 63 is read alone.
bool PlaneDecoder::AssembleRun(uint8_t block[64]) {
  const uint8_t* scan = kRunScanOrders[ReadBits(r_, 4)];
  uint32_t i = 0;
  while (i < 63) {
    bool one_colour = ReadBit(r_) != 0;
    uint8_t colour = one_colour ? static_cast<uint8_t>(TakeByte(ps_, kColours)) : 0;
    uint32_t length = TakeByte(ps_, kRunLengths) + 1;
    if (length > 64 - i) {
      ps_.status = kVideoBadRun;
      return false;
    }
    for (uint32_t end = i + length; i < end; ++i)
      block[scan[i]] = one_colour ? colour : static_cast<uint8_t>(TakeByte(ps_, kColours));
  }
  if (i == 63) block[scan[63]] = static_cast<uint8_t>(TakeByte(ps_, kColours));
  return true;
}

// For each pattern row: 0xFF at the samples whose bit is 1, 0 elsewhere.
inline constexpr auto kPatternMasks = [] {
  // Built at compile time: bit k of a pattern byte selects sample k, the k-th byte in memory, so
  // the mask does not depend on byte order.
  std::array<std::array<uint8_t, 8>, 256> masks{};
  for (uint32_t bits = 0; bits < 256; ++bits)
    for (uint32_t k = 0; k < 8; ++k) masks[bits][k] = (bits >> k) & 1 ? 0xFF : 0;
  return masks;
}();

void PlaneDecoder::AssemblePattern(uint8_t block[64]) {
  // Multiplying by 0x0101010101010101 repeats the colour byte in all eight bytes of the word.
  const uint64_t c1 = TakeByte(ps_, kColours) * 0x0101010101010101u;
  const uint64_t c2 = TakeByte(ps_, kColours) * 0x0101010101010101u;
  for (int row = 0; row < 8; ++row) {
    uint64_t mask;
    std::memcpy(&mask, kPatternMasks[TakeByte(ps_, kPatterns)].data(), 8);
    // Samples whose bit is 0 get the first colour and those whose bit is 1 get the second; e.g.
    // pattern 0x81 puts the second colour at samples 0 and 7 of the row.
    const uint64_t samples = (c1 & ~mask) | (c2 & mask);
    std::memcpy(block + 8 * row, &samples, 8);
  }
}

void PlaneDecoder::AssembleRaw(uint8_t block[64]) {
  const ValueStream& s = ps_.streams[kColours];
  // When all 64 colour bytes already lie in the stream's buffered range, they are copied at once
  // and read_pos moves past them; otherwise each byte goes through TakeByte, as in the other
  // assemblers.
  if (s.end_pos - s.read_pos >= 64) {
    std::memcpy(block, ps_.bytes[kColours] + s.read_pos, 64);
    ps_.streams[kColours].read_pos += 64;
    return;
  }
  for (int i = 0; i < 64; ++i) block[i] = static_cast<uint8_t>(TakeByte(ps_, kColours));
}

void PlaneDecoder::ReadIntra(int16_t coefficients[64], const int32_t*& factors, bool& any_ac) {
  // The bitstream fixes this order: DC from its stream, then the coefficient bits, then four bits
  // choosing one of the sixteen intra factor tables.
  int16_t dc = TakeDc(ps_, kIntraDc);
  any_ac = DecodeCoefficients(r_, dc, coefficients);
  factors = quant_.intra[ReadBits(r_, 4)];
}

bool PlaneDecoder::DecodeScaled(uint32_t x, uint32_t y) {
  // The area is 16 columns wide and must end within the decode width; after this fault Run still
  // advances x by 16, and the set status ends the row.
  if (x + 16 > g_.width) {
    ps_.status = kVideoBadScaled;
    return false;
  }
  // Both 8-column halves are marked in each block row the area covers, the lower one included;
  // with kind 1 they may fall into the same byte.
  Mark(x, y);
  Mark(x + 8, y);
  // The lower half belongs to the next block row's entry.
  if (y & 8) return true;
  // A plane with an odd number of block rows cuts the last row's areas in half.
  uint32_t rows = g_.height - y < 16 ? g_.height - y : 16;
  // Rows is 16 unless the area is cut at the plane bottom; e.g. height 40 and y 32 give 8, so only
  // the top half of the scaled block is written.
  uint8_t* dst = target_ + size_t{y} * g_.stride + x;
  uint8_t block[64];
  // The area's type comes from its own stream and is taken only on the upper block row; an unknown
  // type writes nothing and is not a fault.
  switch (TakeByte(ps_, kScaledTypes)) {
    case kTypeRun:
      if (!AssembleRun(block)) return false;
      PutScratch(dst, g_.stride, block, true, rows);
      break;
    case kTypeIntra: {
      int16_t coefficients[64];
      const int32_t* factors;
      bool any_ac;
      ReadIntra(coefficients, factors, any_ac);
      // Without AC terms the area is one value, so the transform is skipped and the DC output
      // fills all 16 columns.
      if (any_ac)
        InverseTransformPutScaled(dst, g_.stride, coefficients, factors, rows);
      else
        FillRows(dst, g_.stride, static_cast<uint8_t>(DcOnlyOutput(coefficients[0], factors[0])), 16, rows);
      break;
    }
    case kTypeFill:
      FillRows(dst, g_.stride, static_cast<uint8_t>(TakeByte(ps_, kColours)), 16, rows);
      break;
    case kTypePattern:
      AssemblePattern(block);
      PutScratch(dst, g_.stride, block, true, rows);
      break;
    case kTypeRaw:
      AssembleRaw(block);
      PutScratch(dst, g_.stride, block, true, rows);
      break;
    default:
      break;
  }
  return true;
}

// A copy block at (x, y) and the copy blocks that follow it in the row, as
// one span: their types are taken, and the span is copied 8 rows at once.
// Returns the span's width. A plane that has already run past its data stops
// after this one block, as it does after any other.
uint32_t PlaneDecoder::CopyRun(uint32_t x, uint32_t y) {
  // The following copy types are read straight from the block-type stream's buffered bytes and
  // consumed by moving read_pos, without TakeByte.
  ValueStream& s = ps_.streams[kBlockTypes];
  const uint8_t* types = ps_.bytes[kBlockTypes];
  // Most counts block columns from x to the row end; e.g. width 64 and x 16 give 6, so up to 5
  // more copies may join, fewer if fewer type bytes are buffered.
  const uint32_t most = Overrun(r_) ? 1 : (g_.width - x + 7) / 8;
  const uint32_t limit = std::min(most - 1, s.end_pos - s.read_pos);  // copies that may follow
  const uint8_t* next = types + s.read_pos;
  uint32_t more = 0;
  // Eight types at a time while they lie inside the batch: copy is type 0,
  // so the run ends at the first non-zero byte.
  static_assert(kTypeCopy == 0);
  for (; more + 8 <= limit; more += 8) {
    uint64_t word;
    std::memcpy(&word, next + more, 8);
    if (word != 0) {
      // On little-endian the first byte in memory is the lowest, so trailing zero bits / 8 give
      // the index of the first non-copy type; e.g. types 0, 0, 0, 5 give 3. On big-endian the
      // count starts from the top.
      more += static_cast<uint32_t>(std::endian::native == std::endian::little ? std::countr_zero(word)
                                                                               : std::countl_zero(word)) / 8;
      break;
    }
  }
  while (more < limit && next[more] == kTypeCopy) ++more;
  // Only the joined copies leave the stream; the non-copy type after them stays for Run's next
  // TakeByte.
  s.read_pos += more;
  const uint32_t blocks = 1 + more;
  // When target and reference are one buffer, the samples are already in place.
  if (target_ != reference_) {
    size_t offset = size_t{y} * g_.stride + x;
    if (blocks <= 4) {  // short spans: cheaper as blocks than as calls per row
      for (uint32_t b = 0; b < blocks; ++b, offset += 8) CopyRows8(target_ + offset, g_.stride, reference_ + offset, g_.stride);
    } else {
      for (int row = 0; row < 8; ++row, offset += g_.stride) std::memcpy(target_ + offset, reference_ + offset, 8 * blocks);
    }
  }
  return 8 * blocks;
}

// Decodes one 8x8 block at (x, y) and returns false on a fault with ps_.status set; a motion
// vector leaving the buffer breaks out of the switch into kVideoBadMotion.
bool PlaneDecoder::DecodeBlock(uint32_t type, uint32_t x, uint32_t y) {
  size_t offset = size_t{y} * g_.stride + x;
  uint8_t* dst = target_ + offset;
  uint8_t block[64];
  switch (type) {
    case kTypeMotion: {
      const uint8_t* src = MotionSource(x, y);
      if (!src) break;
      CopyRows8(dst, g_.stride, src, g_.stride);
      Mark(x, y);
      return true;
    }
    case kTypeRun:
      if (!AssembleRun(block)) return false;
      CopyRows8(dst, g_.stride, block, 8);
      Mark(x, y);
      return true;
    case kTypeResidue: {
      // The reference block is copied into the packed scratch and changed there by DecodeResidue,
      // which is given a 7-bit value from the reader, and only then is written to the target.
      const uint8_t* src = MotionSource(x, y);
      if (!src) break;
      CopyRows8(block, 8, src, g_.stride);
      DecodeResidue(r_, ReadBits(r_, 7), block);
      CopyRows8(dst, g_.stride, block, 8);
      Mark(x, y);
      return true;
    }
    case kTypeIntra: {
      int16_t coefficients[64];
      const int32_t* factors;
      bool any_ac;
      ReadIntra(coefficients, factors, any_ac);
      if (any_ac)
        InverseTransformPut(dst, g_.stride, coefficients, factors);
      else
        FillRows(dst, g_.stride, static_cast<uint8_t>(DcOnlyOutput(coefficients[0], factors[0])), 8, 8);
      Mark(x, y);
      return true;
    }
    case kTypeFill:
      FillRows(dst, g_.stride, static_cast<uint8_t>(TakeByte(ps_, kColours)), 8, 8);
      Mark(x, y);
      return true;
    case kTypeInter: {
      const uint8_t* src = MotionSource(x, y);
      if (!src) break;
      // The prediction is packed at stride 8 in block, the layout the add kernel reads.
      CopyRows8(block, 8, src, g_.stride);
      int16_t coefficients[64];
      int16_t dc = TakeDc(ps_, kInterDc);
      bool any_ac = DecodeCoefficients(r_, dc, coefficients);
      const int32_t* factors = quant_.inter[ReadBits(r_, 4)];
      if (any_ac) {
        InverseTransformAdd(dst, g_.stride, coefficients, factors, block);
      } else {
        // DC-only: the DC output is added to each predicted sample modulo 256 through the uint8_t
        // cast; e.g. 250 plus 10 stores 4.
        uint32_t add = static_cast<uint32_t>(DcOnlyOutput(dc, factors[0]));
        for (int i = 0; i < 64; ++i) block[i] = static_cast<uint8_t>(block[i] + add);
        CopyRows8(dst, g_.stride, block, 8);
      }
      Mark(x, y);
      return true;
    }
    case kTypePattern:
      AssemblePattern(block);
      CopyRows8(dst, g_.stride, block, 8);
      Mark(x, y);
      return true;
    case kTypeRaw:
      AssembleRaw(block);
      CopyRows8(dst, g_.stride, block, 8);
      Mark(x, y);
      return true;
    default:  // 10 to 15: the target keeps its samples
      return true;
  }
  // Reached only by the motion types whose vector left the buffer.
  ps_.status = kVideoBadMotion;
  return false;
}

PlaneResult PlaneDecoder::Run(const uint8_t* data, size_t size, const PlaneStorage& storage, uint32_t flags) {
  ResetBitReader(r_, data, size);
  StartPlaneStreams(ps_, r_, storage.bytes, storage.stride, g_.width, (flags & kOldBitstream) != 0);
  // Status is tested in both loops, so a fault ends the plane after the current block; the streams
  // are refilled once per block row.
  for (uint32_t y = 0; y < g_.height && ps_.status == kVideoOk; y += 8) {
    RefillStreams(ps_, r_);
    for (uint32_t x = 0; x < g_.width && ps_.status == kVideoOk;) {
      uint32_t type = TakeByte(ps_, kBlockTypes);
      uint32_t step = 8;
      // Copy spans and scaled areas advance x by more than 8; a scaled area advances by 16 even
      // after a fault.
      if (type == kTypeCopy) {
        step = CopyRun(x, y);
      } else if (type == kTypeScaled) {
        DecodeScaled(x, y);
        step = 16;
      } else {
        DecodeBlock(type, x, y);
      }
      // Running past the data is recorded only if no other fault came first, so the first status
      // is kept.
      if (Overrun(r_) && ps_.status == kVideoOk) ps_.status = kVideoDataOverrun;
      x += step;
    }
  }
  return {ps_.status, NextWordPosition(r_)};
}

}  // namespace

PlaneResult DecodePlane(uint8_t* target, const uint8_t* reference, const PlaneGeometry& geometry,
                        const uint8_t* data, size_t size, int kind, const ChangeMap& change_map,
                        const PlaneStorage& storage, uint32_t flags, const QuantTables& quant) {
  // A new decoder for each plane, so no reader or stream state carries over from one plane to the
  // next.
  PlaneDecoder decoder(target, reference, geometry, kind, change_map, quant);
  return decoder.Run(data, size, storage, flags);
}

}  // namespace dova
