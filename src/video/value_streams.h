// The nine value streams of a plane: block types, scaled sub-types, colours,
// pattern rows, motion x and y, intra and inter DC values and run lengths.
// Each is filled in batches at the start of a block row and handed out in
// order; the code headers that choose their symbol coders open the plane.
#pragma once
#include <cstddef>
#include <cstdint>

#include "video/bit_reader.h"
#include "video/symbol_coder.h"
#include "video/video_status.h"

namespace dova {

enum StreamId : int {
  kBlockTypes = 0,
  kScaledTypes,
  kColours,
  kPatterns,
  kMotionX,
  kMotionY,
  kIntraDc,
  kInterDc,
  kRunLengths,
  kStreamCount
};

// Values per 8-pixel block column of each stream (scaled types count over
// half the plane width).
inline constexpr uint32_t kStreamCountPerColumn[kStreamCount] = {1, 1, 64, 8, 1, 1, 1, 1, 48};

// Capacity in values of a stream for a plane width (a multiple of 8).
inline uint32_t StreamCapacity(int stream, uint32_t plane_width) {
  uint32_t columns = stream == kScaledTypes ? plane_width / 16 : plane_width / 8;
  return 512 + columns * kStreamCountPerColumn[stream];
}

// Width of a batch header: bits to hold capacity - 1, at most 15.
inline uint32_t StreamLengthBits(uint32_t capacity) {
  uint32_t bits = 0;
  while (bits < 15 && (uint32_t{1} << bits) < capacity) ++bits;
  return bits;
}

// Bytes of storage stream needs for planes up to luma stride stride; a
// multiple of 4, so that every stream starts 4-byte aligned.
size_t StreamStorageBytes(int stream, uint32_t stride);
// All nine streams.
size_t AllStreamStorageBytes(uint32_t stride);

// A motion value's code and its sign bit fit in this many bits.
inline constexpr uint32_t kMotionLookupBits = kSymbolLookupBits + 1;

struct ValueStream {
  uint32_t read_pos = 0;
  uint32_t end_pos = 0;
  uint32_t capacity = 0;
  uint32_t length_bits = 0;
  bool exhausted = false;
};

struct PlaneStreams {
  ValueStream streams[kStreamCount];
  uint8_t* bytes[kStreamCount] = {};  // byte streams (motion values as signed bytes)
  int16_t* dc[2] = {};                // intra_dc and inter_dc values
  SymbolCoder block_types, scaled_types, high_nibble[16], colours, patterns, motion[2], run_lengths;
  // Motion x and y: for every value of the next kMotionLookupBits bits, the
  // bits that a value takes (code and sign) × 256 + the value as a signed
  // byte. Filled with the first coded batch (motion[axis] is then prepared).
  uint16_t motion_lookup[2][1u << kMotionLookupBits];
  uint32_t colour_context = 0;        // high nibble of the last colour
  bool signed_colours = false;        // older revisions: colours are sign and magnitude around 128
  int status = kVideoOk;              // sticky: the first fault found in this plane
};

// Points the streams at their storage (laid out for luma stride stride),
// sizes them for plane_width, empties them, and reads the plane's code headers.
void StartPlaneStreams(PlaneStreams& ps, BitReader& r, uint8_t* storage, uint32_t stride, uint32_t plane_width,
                       bool signed_colours);

// Before each block row: reads a batch for every empty stream that is not
// exhausted, in stream order. Faults go to ps.status.
void RefillStreams(PlaneStreams& ps, BitReader& r);

// Takes the next value; from an empty or exhausted stream it gives 0 and
// marks the plane as damaged.
inline uint32_t TakeByte(PlaneStreams& ps, int stream) {
  ValueStream& s = ps.streams[stream];
  if (s.read_pos < s.end_pos) return ps.bytes[stream][s.read_pos++];
  ps.status = kVideoStreamDry;
  return 0;
}

inline int32_t TakeMotion(PlaneStreams& ps, int stream) {
  return static_cast<int8_t>(TakeByte(ps, stream));
}

inline int16_t TakeDc(PlaneStreams& ps, int stream) {
  ValueStream& s = ps.streams[stream];
  if (s.read_pos < s.end_pos) return ps.dc[stream - kIntraDc][s.read_pos++];
  ps.status = kVideoStreamDry;
  return 0;
}

}  // namespace dova
