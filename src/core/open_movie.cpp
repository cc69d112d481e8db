/*
 * Keeps the one-shot open presets in a file-local global and drives an OpeningMovie through its
 * steps. OpenMovie runs them in order and stops at the first that fails; the OpeningMovie's
 * destructor then frees whatever was opened and sets the error text. CheckMovieFile runs the same
 * steps up to ReadTables, with its own fresh presets. CloseMovie pauses the movie and unregisters
 * its services before it frees the movie's blocks and the record.
 */
#include "core/open_movie.h"

#include <cstdint>
#include <cstring>

#include "base/alloc.h"
#include "blit/convert.h"
#include "core/error_text.h"
#include "core/frame_cycle.h"
#include "core/movie_services.h"
#include "core/opening_movie.h"
#include "core/reading_client.h"
#include "core/sound_feed.h"
#include "platform/timer.h"

namespace dova {
namespace {

// Shared by every open; each step that uses a preset resets it, so a preset applies to one open
// only.
OpenPresets g_presets;

}  // namespace

void PresetFrameRate(int32_t numerator, uint32_t denominator) {
  g_presets.rate_numerator = numerator;
  g_presets.rate_denominator = denominator;
}
void PresetReadAhead(int32_t bytes) { g_presets.read_ahead = bytes; }
void PresetSimulatedSpeed(int32_t bytes_per_second) { g_presets.sim_speed = bytes_per_second; }
void PresetTracks(uint32_t count, const uint32_t* identifiers) {
  // Identifiers beyond kMaxRequestedTracks are dropped.
  if (count > kMaxRequestedTracks) count = kMaxRequestedTracks;
  g_presets.track_count = count;
  for (uint32_t i = 0; i < count; ++i) g_presets.tracks[i] = identifiers[i];
}

Movie* OpenMovie(const MovieSource& source, uint32_t request) {
  // Without kKeepTrackRequest the tracks fall back to the single identifier 0.
  if (!(request & kKeepTrackRequest)) g_presets.ResetTracks();
  const uint32_t open_start = TimerRead();
  // Cleared first, because the OpeningMovie destructor writes its failure text only when none is
  // set.
  SetMovieErrorText(nullptr);
  OpeningMovie opening(source, request, g_presets);
  // Each step needs fields set by the ones before it, so the order is fixed.
  if (!opening.ReadHeader() || !opening.ChooseGeometryAndRate() || !opening.AllocateRecord() || !opening.ReadTables() ||
      !opening.AllocateBuffers())
    return nullptr;
  return opening.Start(open_start);
}

bool CheckMovieFile(const char* path) {
  MovieSource source;
  source.path = path;
  OpenPresets presets;  // the checks take no presets: the next open keeps its own
  SetMovieErrorText(nullptr);
  OpeningMovie opening(source, 0, presets);
  return opening.ReadHeader() && opening.ChooseGeometryAndRate() && opening.AllocateRecord() && opening.ReadTables();
}

void CloseMovie(Movie* m) {
  if (!m) return;
  AccountPendingTimes(m);
  m->paused = 1;
  SetChannelsPaused(m, 1);
  if (m->frames_decoded && TracksPlay(m)) ServiceSoundChannels(m);
  // Services are unregistered before the reader and buffers they use are freed.
  UnregisterServices(m);
  CloseTracks(m);
  DestroyConverter(m->converter);
  if (m->owns_file_image) FreeBlock(m->file_image);
  if (m->reader_open) CloseReader(&m->reader);
  FreeBlock(m->streaming_block);
  FreeBlock(m->frame_block);
  // The size is read before the destructor runs, so the record can then be zeroed and freed as one
  // block.
  uint64_t size = sizeof(Movie);
  m->~Movie();
  std::memset(static_cast<void*>(m), 0, size);
  FreeBlock(m);
}

}  // namespace dova
