// The buffering part of an open audio track: the ring of decoded 16-bit PCM
// between the frame decode (writer) and the sound service (reader), and the
// track's decoder. The movie core embeds a TrackRing in each AudioTrack,
// behind the sound driver's operations; every field is guarded by the
// movie's sound lock.
#pragma once
#include <cstdint>

#include "audio/audio_decoder.h"

namespace dova {

// Rings are never larger than this (about 95 s of 44.1 kHz stereo), whatever
// a file's track_max_decoded claims; a packet beyond it drops its oldest bytes.
inline constexpr uint32_t kMaxTrackRingBytes = 16u << 20;

struct TrackRing {
  uint32_t ring_size;      // capacity in bytes, a multiple of 256
  uint8_t* ring_start;
  uint8_t* ring_end;       // ring_start + ring_size
  uint8_t* write_pos;      // next decoded byte goes here; ring_start <= write_pos <= ring_end
  uint8_t* read_pos;       // next byte for the driver; ring_start <= read_pos <= ring_end
  AudioDecoder* decoder;
  uint32_t ring_fill;      // bytes written and not yet read; always even
  uint32_t to_eight_bit;   // 1: the driver takes 8-bit unsigned samples
  int32_t sync_end_frame;  // after this frame the last bytes go out without a full chunk
  uint32_t prime_bytes;    // silence put in front when the sound restarts
  uint32_t min_chunk;      // set by the driver: hand over only above this fill
  int32_t align_mask;      // −1: hand-over sizes stay whole 16-bit samples
};

// What opening a track's ring needs from the movie.
struct TrackRingSetup {
  uint32_t track_max_decoded = 0;
  uint32_t track_format = 0;
  uint32_t output_rate = 0;  // the rate given to the driver (scaled when the frame rate is overridden)
  uint32_t latency_ms = 0;   // the driver's latency
  uint32_t frame_count = 0;
  uint32_t file_rate_numerator = 0;
  uint32_t file_rate_denominator = 0;
};

// Sizes and allocates the ring, creates the decoder and sets the fields
// (min_chunk is left as the driver's open set it). False, with nothing held,
// when the track has no audio coding or memory is short: the movie drops the
// track.
bool OpenTrackRing(TrackRing* ring, const TrackRingSetup& setup);
// Destroys the decoder and frees the ring; the record may be opened again.
void CloseTrackRing(TrackRing* ring);

// Decodes one packet of the track (the packet_length bytes behind its length
// word) and appends its PCM; when the ring would overflow, the oldest bytes
// are dropped unplayed. Returns false when the packet is damaged (the blocks
// before the damage are written).
bool WriteTrackPcm(TrackRing* ring, const uint8_t* packet, uint32_t packet_length);

// Appends bytes of PCM to the ring, dropping the oldest on overflow.
void AppendTrackPcm(TrackRing* ring, const uint8_t* pcm, uint32_t bytes);

// Moves up to bytes of the oldest PCM out of the ring into out (16-bit, as
// written); returns the count moved.
uint32_t ReadTrackPcm(TrackRing* ring, uint8_t* out, uint32_t bytes);

}  // namespace dova
