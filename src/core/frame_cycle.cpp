#include "core/frame_cycle.h"

#include "core/timer.h"
#include "io/movie_reader.h"

namespace dova {

void LoadFrame(Movie* m, uint32_t n) {
  uint32_t k = n ? n - 1 : 0;
  if (k >= m->frame_count) k = 0;
  m->last_frame = m->current_frame;
  if (k == 0) {
    // A start from the beginning restarts the schedule.
    m->timing_base_time = 0;
    m->timing_grace_ms = 0;
  }
  const uint32_t* index = m->frame_index;
  uint32_t offset = index[k] & ~1u;
  uint32_t size = (index[k + 1] & ~1u) - offset;
  if (m->file_image) {
    m->frame_data = m->file_image + (offset - (index[0] & ~1u));
    m->frame_size = size;
  } else {
    m->frame_size = BufferedRead(&m->reader, k, offset, m->frame_data, size);
  }
  m->current_frame = k + 1;
}

void AdvanceFrame(Movie* m) {
  if (!m) return;
  m->reader.busy = 1;
  if (m->decode_end_time) {
    m->blit_ms += TimerRead() - m->decode_end_time;
    m->decode_end_time = 0;
  }
  LoadFrame(m, m->current_frame >= m->frame_count ? 1 : m->current_frame + 1);
  m->reader.busy = 0;
}

void AccountPendingTimes(Movie* m) {
  uint32_t now = TimerRead();
  if (m->decode_end_time) {
    m->blit_ms += now - m->decode_end_time;
    m->decode_end_time = 0;
  }
  if (m->frame_begin_time) {
    uint32_t d = now - m->frame_begin_time;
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
