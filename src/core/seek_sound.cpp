#include "core/seek_sound.h"

#include <cstring>

#include "core/audio_track.h"
#include "format/bytes.h"
#include "format/flags.h"
#include "io/movie_reader.h"

namespace dova {
namespace {

// Copies n bytes from offset at of frame f's data (at + n within the frame);
// false when they cannot be read.
bool ReadFrameBytes(Movie* m, uint32_t f, uint32_t at, uint8_t* dst, uint32_t n) {
  const uint32_t offset = m->frame_index[f - 1] & ~1u;
  if (m->file_image) {
    const uint64_t from = uint64_t{offset - (m->frame_index[0] & ~1u)} + at;
    if (from + n > m->image_bytes) return false;
    std::memcpy(dst, m->file_image + from, n);
    return true;
  }
  return BufferedRead(&m->reader, f - 1, offset + at, dst, n) == n && !m->reader.read_error;
}

// The PCM bytes each selected track's packet of frame f delivers (an odd
// count loses its last byte, as in the decode); packets that run past the
// frame deliver nothing, as in the frame's own decode. False when the
// frame cannot be read.
bool PacketBytes(Movie* m, uint32_t f, uint32_t* bytes) {
  for (uint32_t i = 0; i < m->selected_track_count; ++i) bytes[i] = 0;
  const uint32_t offset = m->frame_index[f - 1] & ~1u, end = m->frame_index[f] & ~1u;
  const uint64_t size = end > offset ? end - offset : 0;
  uint64_t at = 0;
  for (uint32_t t = 0; t < m->audio_track_count && at + 4 <= size; ++t) {
    uint8_t word[8];
    if (!ReadFrameBytes(m, f, static_cast<uint32_t>(at), word, 4)) return false;
    const uint32_t length = LoadWord(word);
    if (length > size - at - 4) break;
    for (uint32_t i = 0; i < m->selected_track_count; ++i) {
      if (m->selected_tracks[i] != t || length < 4) continue;
      if (!ReadFrameBytes(m, f, static_cast<uint32_t>(at), word, 8)) return false;
      bytes[i] = LoadWord(word + 4) & ~1u;
    }
    at += uint64_t{length} + 4;
  }
  return true;
}

// The bytes of a track's sound that play before frame target's picture: its
// time at the movie's own rate, in whole sample frames.
uint64_t BytesBeforeFrame(const Movie* m, uint32_t format, uint32_t target) {
  const uint64_t channels = (format & kTrackStereo) ? 2 : 1;
  const unsigned __int128 frames =
      static_cast<unsigned __int128>(target - 1) * m->file_rate_denominator * (format & 0xFFFF) /
      m->file_rate_numerator;
  return static_cast<uint64_t>(frames) * channels * 2;
}

// Per track while walking the packets before the target.
struct TrackWalk {
  uint64_t time = 0;       // bytes before the target's time
  uint64_t decoded = 0;    // bytes of the packets walked so far
  uint32_t anchor = 0;     // the packet holding the target's time, else the newest with sound
  uint32_t before = 0;     // the packet with sound before the anchor (its last block blends)
  uint32_t newest = 0;     // the newest packet with sound so far
  bool found = false;      // the anchor holds the target's time
};

}  // namespace

SeekSoundPlan PlanSeekSound(Movie* m, uint32_t target) {
  SeekSoundPlan plan;
  const uint32_t tracks = m->selected_track_count;
  if (target < 2 || target > m->frame_count || !m->file_rate_numerator || !m->file_rate_denominator ||
      tracks > kMaxAudioTracks) return plan;
  TrackWalk walk[kMaxAudioTracks];
  for (uint32_t i = 0; i < tracks; ++i) walk[i].time = BytesBeforeFrame(m, m->track_format[m->selected_tracks[i]], target);
  uint32_t bytes[kMaxAudioTracks];
  for (uint32_t f = 1; f < target; ++f) {
    if (!PacketBytes(m, f, bytes)) return plan;
    for (uint32_t i = 0; i < tracks; ++i) {
      TrackWalk& w = walk[i];
      if (!bytes[i]) continue;
      if (!w.found) {
        w.before = w.newest;
        w.anchor = f;
        w.found = w.decoded <= w.time && w.time < w.decoded + bytes[i];
      }
      w.newest = f;
      w.decoded += bytes[i];
    }
  }
  plan.known = true;
  plan.first = target;
  for (uint32_t i = 0; i < tracks; ++i) {
    const TrackWalk& w = walk[i];
    const uint64_t ahead = w.decoded > w.time ? w.decoded - w.time : 0;
    plan.keep[i] = ahead > m->tracks[i].ring.ring_size ? m->tracks[i].ring.ring_size : static_cast<uint32_t>(ahead);
    const uint32_t first = w.before ? w.before : w.anchor;
    if (first && first < plan.first) plan.first = first;
  }
  return plan;
}

void KeepPlannedSound(Movie* m, const SeekSoundPlan& plan) {
  LockClient(&m->sound_client);
  for (uint32_t i = 0; i < m->selected_track_count; ++i) {
    TrackRing* ring = &m->tracks[i].ring;
    if (ring->ring_fill <= plan.keep[i]) continue;
    const uint32_t drop = ring->ring_fill - plan.keep[i];
    const uint32_t room = static_cast<uint32_t>(ring->ring_end - ring->read_pos);
    ring->read_pos = drop < room ? ring->read_pos + drop : ring->ring_start + (drop - room);
    ring->ring_fill = plan.keep[i];
  }
  UnlockClient(&m->sound_client);
}

}  // namespace dova
