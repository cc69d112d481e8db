/*
 * Keeps a track's PCM ring. OpenTrackRing allocates a ring sized from the track's largest decoded
 * amount, capped at kMaxTrackRingBytes, and creates the decoder. WriteTrackPcm decodes a packet
 * straight into the ring through AppendToRing, and ReadTrackPcm drains the oldest bytes.
 * write_pos, read_pos and ring_fill are shared by writer and reader. The writer moves read_pos
 * itself when it overwrites unread bytes, so ring_fill stays within ring_size.
 */
#include "audio/track_ring.h"

#include <cstring>

#include "audio/audio_packet.h"
#include "audio/audio_tables.h"
#include "base/alloc.h"

namespace dova {

bool OpenTrackRing(TrackRing* ring, const TrackRingSetup& setup) {
  const uint32_t format = setup.track_format;
  const bool dft = (format & kTrackDft) != 0;
  const bool dct = !dft && (format & kTrackDct) != 0;
  if (!dft && !dct) return false;
  const uint32_t channels = (format & kTrackStereo) ? 2 : 1;

  ring->align_mask = -1;
  // Rounded up to a multiple of 256, so 1000 becomes 1024; a track_max_decoded of 0 gives 0, for
  // which AllocBlock returns null and opening fails.
  uint64_t size = (static_cast<uint64_t>(setup.track_max_decoded) + 255) / 256 * 256;
  if (size > kMaxTrackRingBytes) size = kMaxTrackRingBytes;
  auto* start = static_cast<uint8_t*>(AllocBlock(static_cast<uint32_t>(size)));
  if (!start) return false;
  // Created after the allocation, so that on failure the ring can be freed and nothing is held.
  AudioDecoder* decoder = CreateAudioDecoder(format & 0xFFFF, channels, dct ? 1 : 0);
  if (!decoder) {
    FreeBlock(start);
    return false;
  }
  ring->ring_size = static_cast<uint32_t>(size);
  ring->ring_start = start;
  ring->ring_end = start + size;
  ring->write_pos = start;
  ring->read_pos = start;
  // Without the sixteen-bit flag the driver takes 8-bit samples; the ring itself still holds
  // 16-bit PCM.
  ring->to_eight_bit = (format & kTrackSixteenBit) ? 0 : 1;

  // Priming covers the part of 750 ms the driver's latency leaves: 44100 Hz stereo with 250 ms
  // latency gives 44100 × 2 × 2 × 500 / 1000 = 88200 bytes.
  const uint32_t lead_ms = setup.latency_ms < 750 ? 750 - setup.latency_ms : 0;
  uint64_t prime = static_cast<uint64_t>(setup.output_rate) * channels * 2 * lead_ms / 1000;
  // Rounded down to a multiple of 4, whole 16-bit stereo frames, and capped at the ring size.
  prime &= ~uint64_t{3};
  ring->prime_bytes = static_cast<uint32_t>(prime < size ? prime : size);
  ring->decoder = decoder;

  // The last three quarters of a second of the movie.
  int64_t tail_frames = setup.file_rate_denominator == 0
                            ? 0
                            : (3 * static_cast<int64_t>(setup.file_rate_numerator)) /
                                  (4 * static_cast<int64_t>(setup.file_rate_denominator));
  // With 30000/1001 the tail is 90000 / 4004 = 22 frames; a zero denominator gives no tail.
  ring->sync_end_frame = static_cast<int32_t>(static_cast<int64_t>(setup.frame_count) - tail_frames);
  ring->ring_fill = 0;
  return true;
}

void CloseTrackRing(TrackRing* ring) {
  DestroyAudioDecoder(ring->decoder);
  FreeBlock(ring->ring_start);
  ring->decoder = nullptr;
  // With size 0 and no decoder, later appends return at once, writes fail and reads return 0.
  ring->ring_start = ring->ring_end = ring->write_pos = ring->read_pos = nullptr;
  ring->ring_size = 0;
  ring->ring_fill = 0;
}

void AppendTrackPcm(TrackRing* ring, const uint8_t* pcm, uint32_t bytes) {
  const uint32_t size = ring->ring_size;
  if (size == 0 || bytes == 0) return;
  if (bytes >= size) {
    // Only the newest ring_size bytes can be kept: everything older is dropped.
    pcm += bytes - size;
    bytes = size;
    // Moving read_pos to write_pos empties the ring, so the copy below has full room.
    ring->read_pos = ring->write_pos;
    ring->ring_fill = 0;
  }
  const uint32_t room = size - ring->ring_fill;
  // The oldest excess bytes are dropped by moving read_pos forward: size 1024, fill 900 and 300
  // new bytes give room 124 and excess 176.
  if (bytes > room) {
    uint32_t excess = bytes - room;
    uint32_t before_end = static_cast<uint32_t>(ring->ring_end - ring->read_pos);
    // When excess equals the bytes before the end, read_pos lands on ring_end, which its range
    // allows.
    ring->read_pos = excess > before_end ? ring->ring_start + (excess - before_end) : ring->read_pos + excess;
    ring->ring_fill -= excess;
  }
  ring->ring_fill += bytes;
  uint32_t before_end = static_cast<uint32_t>(ring->ring_end - ring->write_pos);
  // The copy splits at ring_end only when the bytes do not fit before it; otherwise write_pos may
  // stop exactly at ring_end.
  if (before_end < bytes) {
    std::memcpy(ring->write_pos, pcm, before_end);
    std::memcpy(ring->ring_start, pcm + before_end, bytes - before_end);
    ring->write_pos = ring->ring_start + (bytes - before_end);
  } else {
    std::memcpy(ring->write_pos, pcm, bytes);
    ring->write_pos += bytes;
  }
}

namespace {
void AppendToRing(void* context, const uint8_t* pcm, uint32_t bytes) {
  AppendTrackPcm(static_cast<TrackRing*>(context), pcm, bytes);
}
}  // namespace

bool WriteTrackPcm(TrackRing* ring, const uint8_t* packet, uint32_t packet_length) {
  if (!ring->decoder) return false;
  return DecodeAudioPacket(ring->decoder, packet, packet_length, AppendToRing, ring);
}

uint32_t ReadTrackPcm(TrackRing* ring, uint8_t* out, uint32_t bytes) {
  // A reader asking for more than was written gets only the fill.
  if (bytes > ring->ring_fill) bytes = ring->ring_fill;
  if (bytes == 0) return 0;
  uint32_t before_end = static_cast<uint32_t>(ring->ring_end - ring->read_pos);
  // The read wraps at ring_end the same way the write does.
  if (before_end < bytes) {
    std::memcpy(out, ring->read_pos, before_end);
    std::memcpy(out + before_end, ring->ring_start, bytes - before_end);
    ring->read_pos = ring->ring_start + (bytes - before_end);
  } else {
    std::memcpy(out, ring->read_pos, bytes);
    ring->read_pos += bytes;
  }
  ring->ring_fill -= bytes;
  return bytes;
}

}  // namespace dova
