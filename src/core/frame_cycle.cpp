#include "core/frame_cycle.h"

#include <cstring>

#include "core/audio_track.h"
#include "core/container.h"
#include "core/sound_feed.h"
#include "core/timing.h"
#include "io/movie_reader.h"
#include "platform/timer.h"
#include "video/video_decoder.h"

namespace dova {
namespace {

// Order of the history arrays.
enum { kStart, kAudio, kVideo, kBlit, kRead, kIdleRead, kBackgroundRead };

void FeedSound(Movie* m) {
  if (TracksPlay(m)) ServiceSoundChannels(m);
}

void PushHistory(Movie* m, uint32_t now) {
  uint32_t k = m->history_length;
  const uint32_t values[kHistoryArrays] = {now, m->audio_ms, m->video_ms, m->blit_ms,
                                           m->reader.foreground_ms, m->reader.idle_read_ms,
                                           m->reader.busy_read_ms};
  for (int a = 0; a < kHistoryArrays; ++a) {
    uint32_t* h = m->history[a];
    if (k > 1) std::memmove(h + 1, h, 4 * (k - 1));
    h[0] = values[a];
  }
}

// The position of track t in the selected list, or -1.
int SelectedIndex(const Movie* m, uint32_t t) {
  for (uint32_t i = 0; i < m->selected_track_count; ++i)
    if (m->selected_tracks[i] == t) return static_cast<int>(i);
  return -1;
}

// Walks the frame's audio packets, appending those of the selected tracks to
// their rings when write is set. Returns the offset of the video data, or -1
// when the packets run past the frame.
int64_t WalkAudioPackets(Movie* m, bool write) {
  const uint8_t* frame = m->frame_data;
  uint64_t size = m->frame_size, at = 0;
  bool locked = false;
  int64_t result = 0;
  for (uint32_t t = 0; t < m->audio_track_count; ++t) {
    if (at + 4 > size) {
      result = -1;
      break;
    }
    uint32_t length = LoadWord(frame + at);
    if (length > size - at - 4) {
      result = -1;
      break;
    }
    int i = write && length ? SelectedIndex(m, t) : -1;
    if (i >= 0) {
      if (!locked) {
        LockClient(&m->sound_client);
        locked = true;
      }
      if (!WriteTrackPcm(&m->tracks[i].ring, frame + at + 4, length)) m->damaged_packets += 1;
    }
    at += uint64_t{length} + 4;
  }
  if (locked) UnlockClient(&m->sound_client);
  return result < 0 ? -1 : static_cast<int64_t>(at);
}

// Decodes the frame's picture (its video data at video_at; -1: none, a
// damaged frame) into the back buffers and makes them the newest.
void DecodePicture(Movie* m, int64_t video_at) {
  uint32_t back = 1 - m->buffer_index;
  int status = 1;
  if (video_at >= 0) {
    uint32_t key = m->frame_index[m->current_frame - 1] & 1;
    status = DecodeVideoFrame(m->frame_buffers[back], m->alpha_buffers[back], m->frame_buffers[m->buffer_index],
                              m->alpha_buffers[m->buffer_index], m->change_map, m->coded_width, m->coded_height,
                              m->plane_width, m->plane_height, m->frame_data + video_at,
                              m->frame_size - static_cast<uint32_t>(video_at), key != 0, m->stream_storage, m->flags,
                              m->video_flags);
  }
  if (status) m->damaged_frames += 1;
  m->buffer_index = back;
}

}  // namespace

void ReadInForeground(Movie* m) {
  if (m->file_image || m->reader.background_reading || ReaderFillPercent(m->reader) >= 75) return;
  if (TryLockClient(&m->reader_client)) {
    BackgroundStep(&m->reader);
    UnlockClient(&m->reader_client);
  } else if (!(m->flags & kNoBackgroundReading)) {
    YieldTime();
  }
}

void LoadFrame(Movie* m, uint32_t n) {
  uint32_t k = n ? n - 1 : 0;
  if (k >= m->frame_count) k = 0;
  FeedSound(m);
  m->last_frame = m->current_frame;
  if (k == 0) {
    // A start from the beginning restarts the sound and the schedule. The
    // rings start empty: frame 1 brings the sound's own lead, and silence in
    // front of it would put the sound behind the pictures. The decoders
    // forget the movie's last block, which must not blend into its first.
    if (m->sound_on) {
      SetSoundRunning(m, 0);
      SetSoundRunning(m, 1);
      EmptyTrackRings(m);
    }
    ResetTrackDecoders(m);
    m->timing_base_time = 0;
    m->timing_grace_ms = 0;
  }
  const uint32_t* index = m->frame_index;
  uint32_t offset = index[k] & ~1u;
  uint32_t size = (index[k + 1] & ~1u) - offset;
  if (m->file_image) {
    uint32_t at = offset - (index[0] & ~1u);
    m->frame_data = m->file_image + at;
    m->frame_size = size;
    // A preloaded file that was cut short ends here: its missing frames are read errors.
    if (uint64_t{at} + size > m->image_bytes) {
      m->frame_size = 0;
      m->read_error = 1;
    }
  } else {
    m->frame_size = BufferedRead(&m->reader, k, offset, m->frame_data, size);
  }
  FeedSound(m);
  // The sound service reads current_frame under the sound lock.
  if (TracksPlay(m)) LockClient(&m->sound_client);
  m->current_frame = k + 1;
  if (TracksPlay(m)) UnlockClient(&m->sound_client);
}

int DecodeFrame(Movie* m) {
  if (!m || m->decoded_frame == m->current_frame) return 0;
  m->reader.busy = 1;
  uint32_t now = TimerRead();
  m->decode_start_time = now;
  PushHistory(m, now);
  if (m->play_start_time == 0) {
    uint32_t frame_ms = m->file_rate_numerator
                            ? static_cast<uint32_t>(1000ull * m->file_rate_denominator / m->file_rate_numerator)
                            : 0;
    if (m->history_length > 1) m->history[kStart][1] = now - frame_ms;
    m->reader.busy_read_ms = 0;
    m->reader.idle_read_ms = 0;
    m->play_start_time = now ? now : 1;
  } else {
    FeedSound(m);
  }
  m->frame_begin_time = now ? now : 1;
  if (m->reader.read_error) m->read_error = 1;
  if (m->read_error) {
    m->reader.busy = 0;
    return 1;
  }

  int64_t video_at = WalkAudioPackets(m, true);
  uint32_t t1 = TimerRead();
  if (m->video_on) {
    if (!m->blit_skipped) std::memset(m->change_map, 0, m->map_size);
    ReadInForeground(m);
    DecodePicture(m, video_at);
  }
  FeedSound(m);
  m->frames_decoded += 1;
  m->update_rect_count = -1;
  uint32_t t2 = TimerRead();
  SetTimingBase(m, t2);
  m->decode_end_time = t2 ? t2 : 1;
  m->audio_ms += t1 - m->decode_start_time;
  m->video_ms += t2 - t1;
  m->decoded_frame = m->current_frame;
  m->last_frame = m->current_frame;
  m->reader.busy = 0;
  return 0;
}

bool DecodeUnshown(Movie* m, bool picture, bool sound) {
  if (m->reader.read_error) m->read_error = 1;
  if (m->read_error) return false;
  int64_t video_at = WalkAudioPackets(m, sound);
  if (picture && m->video_on) DecodePicture(m, video_at);
  return true;
}

void AdvanceFrame(Movie* m) {
  if (!m) return;
  m->reader.busy = 1;
  m->reader.busy = 0;
  RecoverFromUnderrun(m);
  m->reader.busy = 1;
  FeedSound(m);
  if (m->decode_end_time) {
    m->blit_ms += MsSince(TimerRead(), m->decode_end_time);
    m->decode_end_time = 0;
  }
  LoadFrame(m, m->current_frame >= m->frame_count ? 1 : m->current_frame + 1);
  m->reader.busy = 0;
}

void AccountPendingTimes(Movie* m) {
  uint32_t now = TimerRead();
  if (m->decode_end_time) {
    m->blit_ms += MsSince(now, m->decode_end_time);
    m->decode_end_time = 0;
  }
  if (m->frame_begin_time) {
    uint32_t d = MsSince(now, m->frame_begin_time);
    m->frame_begin_time = 0;
    if (d > m->slowest_ms) {
      m->second_slowest_ms = m->slowest_ms;
      m->second_slowest_frame = m->slowest_frame;
      m->slowest_ms = d;
      m->slowest_frame = m->current_frame;
    } else if (d > m->second_slowest_ms) {
      m->second_slowest_ms = d;
      m->second_slowest_frame = m->current_frame;
    }
  }
}

}  // namespace dova
