// The container's layout, read by the movie core and written by the encoder:
// the 44-byte header, the track table behind it (three arrays of one word
// per track: largest decoded packet, format, id) and the frame index (one
// word per frame, its offset with bit 0 marking a key frame, then the end).
#pragma once
#include <cstdint>
#include <vector>

#include "format/bytes.h"

namespace dova {

inline constexpr uint32_t kHeaderSize = 44;
inline constexpr uint32_t kHeaderWords = 11;

struct MovieHeader {
  uint32_t signature;  // "DOV" and the revision letter
  uint32_t size_minus_8;
  uint32_t frame_count;
  uint32_t largest_frame_size;
  uint32_t last_index_entry;
  uint32_t width;
  uint32_t height;
  uint32_t rate_numerator;
  uint32_t rate_denominator;
  uint32_t video_flags;
  uint32_t audio_track_count;
};

// The header's words in file order.
inline uint32_t* HeaderWord(MovieHeader& h, uint32_t i) {
  uint32_t* const fields[kHeaderWords] = {&h.signature,     &h.size_minus_8,   &h.frame_count,
                                          &h.largest_frame_size, &h.last_index_entry, &h.width,
                                          &h.height,        &h.rate_numerator, &h.rate_denominator,
                                          &h.video_flags,   &h.audio_track_count};
  return fields[i];
}

// Parses the 44 header bytes.
inline MovieHeader ParseHeader(const uint8_t* bytes) {
  MovieHeader h{};
  for (uint32_t i = 0; i < kHeaderWords; ++i) *HeaderWord(h, i) = LoadWord(bytes + 4 * i);
  return h;
}

// Appends the 44 header bytes.
inline void AppendHeader(std::vector<uint8_t>& out, MovieHeader h) {
  for (uint32_t i = 0; i < kHeaderWords; ++i) PutWord(out, *HeaderWord(h, i));
}

// The signature word of a revision letter ('f' to 'i').
constexpr uint32_t MovieSignature(char revision) {
  return uint32_t{'D'} | uint32_t{'O'} << 8 | uint32_t{'V'} << 16 | uint32_t(uint8_t(revision)) << 24;
}

// Bytes of the track table and where the frame index starts.
constexpr uint32_t TrackTableBytes(uint32_t tracks) { return 12 * tracks; }
constexpr uint32_t FrameIndexOffset(uint32_t tracks) { return kHeaderSize + TrackTableBytes(tracks); }

// Bit 0 of an index entry: the frame is a key frame.
inline constexpr uint32_t kKeyFrameBit = 1;

}  // namespace dova
