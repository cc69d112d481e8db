/*
 * Keeps the two process-wide service threads under one mutex. Each is created by the first movie
 * that registers with it and cleared when unregistering destroys it. OpenTracks turns the selected
 * tracks into open sound channels with rings, packing the ones that open to the front of tracks
 * and selected_tracks. CloseTracks closes exactly those.
 */
#include "core/movie_services.h"

#include <mutex>

#include "core/audio_track.h"
#include "core/open_movie.h"
#include "core/reading_client.h"
#include "core/sound_feed.h"
#include "format/flags.h"

namespace dova {
namespace {

std::mutex g_services_mutex;
ServiceThread* g_reading_service = nullptr;
ServiceThread* g_sound_service = nullptr;

}  // namespace

ServiceThread* ReadingService() {
  std::lock_guard lock(g_services_mutex);
  return g_reading_service;
}
ServiceThread* SoundService() {
  std::lock_guard lock(g_services_mutex);
  return g_sound_service;
}

void RegisterSound(Movie* m) {
  std::lock_guard lock(g_services_mutex);
  if (!g_sound_service) g_sound_service = CreateService(20);
  // Without the thread the sound is still fed after every decode.
  if (!g_sound_service) return;
  RegisterClient(g_sound_service, &m->sound_client, SoundUrgency, SoundWork);
  m->sound_registered = true;
}

void RegisterReading(Movie* m) {
  std::lock_guard lock(g_services_mutex);
  if (!g_reading_service) g_reading_service = CreateService(5);
  // Without the thread the reader reads in the foreground only.
  if (!g_reading_service) return;
  RegisterClient(g_reading_service, &m->reader_client, ReadingUrgency, ReadingWork);
  m->reader_registered = true;
}

void UnregisterServices(Movie* m) {
  std::lock_guard lock(g_services_mutex);
  int destroyed = UnregisterClients(m->reader_registered ? g_reading_service : nullptr, &m->reader_client,
                                    m->sound_registered ? g_sound_service : nullptr, &m->sound_client, true);
  // Bit 0 of the result reports the reading service destroyed and bit 1 the sound service. The
  // cleared pointer lets the next registration create a new one.
  if (destroyed & 1) g_reading_service = nullptr;
  if (destroyed & 2) g_sound_service = nullptr;
}

void OpenTracks(Movie* m) {
  SoundOpenFunction open = CurrentSoundOpen();
  uint32_t kept = 0;
  for (uint32_t i = 0; i < m->selected_track_count; ++i) {
    uint32_t t = m->selected_tracks[i];
    uint32_t format = m->track_format[t];
    // The slot is tracks[kept], so a track dropped below leaves its slot to the next one.
    AudioTrack* track = &m->tracks[kept];
    if (!open || !(format & 0x90000000u)) continue;
    uint32_t rate = format & 0xFFFF;
    if (m->rate_numerator && m->rate_denominator && m->file_rate_numerator && m->file_rate_denominator) {
      // The sound keeps pace with an overridden picture rate.
      double scaled = static_cast<double>(rate) * m->file_rate_denominator * m->rate_numerator /
                      (static_cast<double>(m->file_rate_numerator) * m->rate_denominator);
      rate = static_cast<uint32_t>(scaled + 0.5);
    }
    uint32_t bits = (format & kTrackSixteenBit) ? 16 : 8;
    uint32_t channels = (format & kTrackStereo) ? 2 : 1;
    if (!open(track, rate, bits, channels, m->flags, m)) continue;
    TrackRingSetup setup;
    setup.track_max_decoded = m->track_max_decoded[t];
    setup.track_format = format;
    setup.output_rate = rate;
    setup.latency_ms = track->latency_ms;
    setup.frame_count = m->frame_count;
    setup.file_rate_numerator = m->file_rate_numerator;
    setup.file_rate_denominator = m->file_rate_denominator;
    if (!OpenTrackRing(&track->ring, setup)) {
      // The channel is already open, so a failed ring must close it before the slot is reused.
      track->ops.close_channel(track);
      continue;
    }
    // Each counted track keeps the sound driver from being changed.
    CountOpenedSoundTrack();
    m->selected_tracks[kept++] = t;
  }
  m->selected_track_count = kept;
}

void CloseTracks(Movie* m) {
  for (uint32_t i = 0; i < m->selected_track_count; ++i) {
    AudioTrack* t = &m->tracks[i];
    if (t->ops.close_channel) t->ops.close_channel(t);
    CloseTrackRing(&t->ring);
  }
  m->selected_track_count = 0;
}

}  // namespace dova
