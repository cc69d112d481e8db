#include "core/open_movie.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <mutex>
#include <new>

#include "base/alloc.h"
#include "blit/convert.h"
#include "core/audio_track.h"
#include "core/container.h"
#include "core/error_text.h"
#include "core/frame_cycle.h"
#include "core/reading_client.h"
#include "core/sound_feed.h"
#include "platform/timer.h"
#include "video/video_decoder.h"

namespace dova {
namespace {

constexpr int32_t kUnset = -1;

int32_t g_preset_rate_numerator = kUnset;
uint32_t g_preset_rate_denominator = 0;
int32_t g_preset_read_ahead = kUnset;
int32_t g_preset_sim_speed = kUnset;
uint32_t g_track_request_count = 1;
uint32_t g_track_request[kMaxRequestedTracks] = {0};

std::mutex g_services_mutex;
ServiceThread* g_reading_service = nullptr;
ServiceThread* g_sound_service = nullptr;

void ResetTrackRequest() {
  g_track_request_count = 1;
  g_track_request[0] = 0;
}

// Rounds a coded dimension to the plane size: twice the chroma size, which is
// the half size rounded up to a multiple of 8.
uint32_t ChromaSize(uint32_t coded) { return ((coded + 1) / 2 + 7) / 8 * 8; }

// Turns words read as little-endian bytes into numbers, in place.
void WordsFromFile(uint32_t* words, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) words[i] = LoadWord(reinterpret_cast<uint8_t*>(&words[i]));
}

// Closes what an open that failed had opened, sets the text, returns null.
Movie* Fail(MovieReader* reader, bool reader_open, void* record, const char* text) {
  if (reader_open) CloseReader(reader);
  if (record) {
    Movie* m = static_cast<Movie*>(record);
    DestroyConverter(m->converter);
    FreeBlock(m->frame_block);
    FreeBlock(m->streaming_block);
    if (m->owns_file_image) FreeBlock(m->file_image);
    m->~Movie();
    FreeBlock(record);
  }
  if (text && !*MovieErrorText()) SetMovieErrorText(text);
  return nullptr;
}

// Allocates the frame read buffer and read-ahead ring as one block; when that
// fails, the frame read buffer alone (no read-ahead).
bool AllocateStreaming(Movie* m) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (attempt == 1) m->readahead_size = 0;
    BlockLayout layout;
    layout.Add(&m->frame_data, m->largest_frame_size);
    if (m->readahead_size) layout.Add(&m->readahead_buffer, m->readahead_size);
    m->streaming_block = static_cast<uint8_t*>(layout.Allocate());
    if (m->streaming_block) {
      m->memory_used += static_cast<uint32_t>(layout.TotalSize());
      return true;
    }
  }
  return false;
}

void RegisterSound(Movie* m) {
  std::lock_guard lock(g_services_mutex);
  if (!g_sound_service) g_sound_service = CreateService(20);
  // Without the thread the sound is still fed after every decode.
  if (!g_sound_service) return;
  RegisterClient(g_sound_service, &m->sound_client, SoundUrgency, SoundWork);
  m->sound_registered = true;
}

// Opens a sound channel and a ring for every selected track; a track that
// cannot play (no audio coding, no driver, the driver or the ring failed) is
// dropped and the later ones move down.
void OpenTracks(Movie* m) {
  SoundOpenFunction open = CurrentSoundOpen();
  uint32_t kept = 0;
  for (uint32_t i = 0; i < m->selected_track_count; ++i) {
    uint32_t t = m->selected_tracks[i];
    uint32_t format = m->track_format[t];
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
      track->ops.close_channel(track);
      continue;
    }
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

void RegisterReading(Movie* m) {
  std::lock_guard lock(g_services_mutex);
  if (!g_reading_service) g_reading_service = CreateService(5);
  // Without the thread the reader reads in the foreground only.
  if (!g_reading_service) return;
  RegisterClient(g_reading_service, &m->reader_client, ReadingUrgency, ReadingWork);
  m->reader_registered = true;
}

}  // namespace

ServiceThread* ReadingService() {
  std::lock_guard lock(g_services_mutex);
  return g_reading_service;
}
ServiceThread* SoundService() {
  std::lock_guard lock(g_services_mutex);
  return g_sound_service;
}

void PresetFrameRate(int32_t numerator, uint32_t denominator) {
  g_preset_rate_numerator = numerator;
  g_preset_rate_denominator = denominator;
}
void PresetReadAhead(int32_t bytes) { g_preset_read_ahead = bytes; }
void PresetSimulatedSpeed(int32_t bytes_per_second) { g_preset_sim_speed = bytes_per_second; }
void PresetTracks(uint32_t count, const uint32_t* identifiers) {
  if (count > kMaxRequestedTracks) count = kMaxRequestedTracks;
  g_track_request_count = count;
  for (uint32_t i = 0; i < count; ++i) g_track_request[i] = identifiers[i];
}

Movie* OpenMovie(const MovieSource& source, uint32_t request) {
  if (!(request & kKeepTrackRequest)) ResetTrackRequest();
  uint32_t open_start = TimerRead();
  SetMovieErrorText(nullptr);

  // Header.
  const bool in_memory = (request & kSourceMemoryImage) != 0;
  MovieReader reader;
  bool reader_open = false;
  uint64_t available = 0;
  uint8_t header_bytes[kHeaderSize];
  uint32_t got = 0;
  if (in_memory) {
    if (!source.image) return Fail(nullptr, false, nullptr, kErrorOpeningFile);
    available = source.image_size;
    got = static_cast<uint32_t>(available < kHeaderSize ? available : kHeaderSize);
    std::memcpy(header_bytes, source.image, got);
  } else {
    bool borrow = (request & kSourceFileHandle) != 0;
    if (!OpenReader(&reader, source.path, source.file, borrow)) return Fail(nullptr, false, nullptr, kErrorOpeningFile);
    reader_open = true;
    int64_t size = FileSize(reader.file);
    available = size > 0 && static_cast<uint64_t>(size) > reader.base_offset ? size - reader.base_offset : 0;
    got = DirectRead(&reader, 0, header_bytes, kHeaderSize);
  }
  auto damaged = [&](const char* problem) { return DamagedFileText(in_memory ? nullptr : source.path, problem); };
  if (got < 4 || !MovieRevision(LoadWord(header_bytes))) return Fail(&reader, reader_open, nullptr, kErrorNotDova);
  if (got < kHeaderSize)
    return Fail(&reader, reader_open, nullptr, damaged("the file ends inside its header").c_str());
  MovieHeader h = ParseHeader(header_bytes);
  if (h.frame_count == 0) return Fail(&reader, reader_open, nullptr, kErrorNoFrames);
  // A file may be cut short or still growing: it is played up to the missing
  // data, which then is a read error. A memory image must be whole.
  if (const char* problem = CheckHeader(h, available, !in_memory))
    return Fail(&reader, reader_open, nullptr, damaged(problem).c_str());

  // Geometry, flags and rate.
  uint32_t chroma_width = ChromaSize(h.width), chroma_height = ChromaSize(h.height);
  uint32_t plane_width = 2 * chroma_width, plane_height = 2 * chroma_height;
  uint32_t map_columns = plane_width / 16;
  uint32_t map_size = map_columns * (plane_height / 16);
  uint32_t flags = (request | (h.video_flags & kGrayscaleFlag)) & ~kScaleModeMask;
  if (!(h.video_flags & kAlphaPlane)) flags &= ~kAlphaPlane;
  uint32_t mode = (request & kScaleModeMask) >> kScaleModeShift;
  if (mode == 7)
    mode = 0;
  else if (mode == 0)
    mode = (h.video_flags & kScaleModeMask) >> kScaleModeShift;
  if (mode > 6) mode = 0;
  flags |= mode << kScaleModeShift;
  flags |= RevisionFlags(MovieRevision(h.signature));
  uint32_t rate_numerator = h.rate_numerator, rate_denominator = h.rate_denominator;
  if ((request & kUseFrameRate) && g_preset_rate_numerator != kUnset) {
    rate_numerator = static_cast<uint32_t>(g_preset_rate_numerator);
    rate_denominator = g_preset_rate_denominator;
    g_preset_rate_numerator = kUnset;
    // 0 plays as fast as possible; any other rate follows the movies' own rule.
    if (rate_numerator != 0 && !FrameRateAccepted(rate_numerator, rate_denominator)) {
      std::string text = "The frame rate " + std::to_string(rate_numerator) + "/" + std::to_string(rate_denominator) +
                         " is out of range (at most 10000 frames per second, at least one a minute).";
      return Fail(&reader, reader_open, nullptr, text.c_str());
    }
  }
  uint32_t k = RoundedFrameRate(h.rate_numerator, h.rate_denominator);

  // The record and its arrays, in one block.
  Movie* m = nullptr;
  uint8_t* change_map = nullptr;
  uint32_t* history[kHistoryArrays];
  uint32_t* selected = nullptr;
  uint32_t *max_decoded = nullptr, *formats = nullptr, *ids = nullptr, *index = nullptr;
  BlockLayout layout;
  layout.Add(&m, sizeof(Movie));
  layout.Add(&change_map, uint64_t{map_size} + 16);
  for (uint32_t*& array : history) layout.Add(&array, 4 * uint64_t{k});
  uint32_t requested = g_track_request_count ? g_track_request_count : 1;
  AudioTrack* tracks = nullptr;
  VideoStreamStorage* streams = nullptr;
  layout.Add(&tracks, sizeof(AudioTrack) * uint64_t{requested});
  layout.Add(&selected, 4 * uint64_t{requested});
  layout.Add(&streams, VideoStreamStorageBytes(plane_width));
  if (h.audio_track_count) {
    layout.Add(&max_decoded, 4 * uint64_t{h.audio_track_count});
    layout.Add(&formats, 4 * uint64_t{h.audio_track_count});
    layout.Add(&ids, 4 * uint64_t{h.audio_track_count});
  }
  layout.Add(&index, 4 * (uint64_t{h.last_index_entry} + 1));
  void* record = layout.Allocate();
  if (!record) return Fail(&reader, reader_open, nullptr, kErrorOutOfMemory);
  m = new (record) Movie{};
  m->reader_client.owner = m;
  m->sound_client.owner = m;
  m->memory_used = static_cast<uint32_t>(layout.TotalSize());
  m->converter = CreateConverter();
  if (!m->converter) return Fail(&reader, reader_open, record, kErrorOutOfMemory);
  if (reader_open) {
    m->reader.file = reader.file;
    m->reader.borrowed_handle = reader.borrowed_handle;
    m->reader.base_offset = reader.base_offset;
    m->reader.file_pos = reader.file_pos;
    m->reader.deliver_pos = reader.deliver_pos;
    reader_open = false;
    m->reader_open = true;
  }
  MovieReader* r = &m->reader;
  auto fail = [&](const char* text) { return Fail(r, m->reader_open, record, text); };

  m->change_map = change_map;
  for (int i = 0; i < kHistoryArrays; ++i) m->history[i] = history[i];
  m->selected_tracks = selected;
  m->tracks = tracks;
  m->stream_storage = streams;
  m->track_max_decoded = max_decoded;
  m->track_format = formats;
  m->track_id = ids;
  m->frame_index = index;

  // Track table and index (copied from an image too, so every word is aligned).
  uint32_t track_bytes = 4 * h.audio_track_count;
  uint32_t index_bytes = 4 * (h.last_index_entry + 1);
  if (in_memory) {
    const uint8_t* p = source.image + kHeaderSize;
    for (uint32_t* array : {max_decoded, formats, ids}) {
      if (track_bytes) std::memcpy(array, p, track_bytes);
      p += track_bytes;
    }
    std::memcpy(index, p, index_bytes);
  } else {
    const std::string short_file = damaged("the file ends inside its track table or frame index");
    for (uint32_t* array : {max_decoded, formats, ids})
      if (track_bytes && DirectRead(r, kNoPosition, array, track_bytes) != track_bytes)
        return fail(short_file.c_str());
    if (DirectRead(r, kNoPosition, index, index_bytes) != index_bytes) return fail(short_file.c_str());
  }
  WordsFromFile(index, h.last_index_entry + 1);
  for (uint32_t* array : {max_decoded, formats, ids}) WordsFromFile(array, h.audio_track_count);
  if (const char* problem = CheckIndex(h, index, available, !in_memory)) return fail(damaged(problem).c_str());

  // Header figures.
  m->revision = MovieRevision(h.signature);
  m->frame_count = h.frame_count;
  m->coded_width = h.width;
  m->coded_height = h.height;
  m->width = h.width;
  m->height = h.height;
  if (mode == 3 || mode == 4 || mode == 5) m->width *= 2;
  if (mode == 1 || mode == 2 || mode == 4 || mode == 5) m->height *= 2;
  m->plane_width = plane_width;
  m->plane_height = plane_height;
  m->chroma_width = chroma_width;
  m->chroma_height = chroma_height;
  m->map_columns = map_columns;
  m->map_size = map_size;
  m->flags = flags;
  m->video_flags = h.video_flags;
  m->size_minus_8 = h.size_minus_8;
  m->largest_frame_size = h.largest_frame_size;
  m->last_index_entry = h.last_index_entry;
  m->audio_track_count = h.audio_track_count;
  m->rate_numerator = rate_numerator;
  m->rate_denominator = rate_denominator;
  m->file_rate_numerator = h.rate_numerator;
  m->file_rate_denominator = h.rate_denominator;
  m->history_length = k;
  m->update_rect_count = -1;
  PeakSecond(index, h.frame_count, k, &m->peak_second_bytes, &m->peak_second_start);
  bool all_key = AllKeyFrames(index, h.frame_count);

  // Frame buffers: one or two Y+U+V buffers, with alpha planes when decoded.
  uint64_t yuv_bytes = uint64_t{plane_width} * plane_height + 2 * uint64_t{chroma_width} * chroma_height;
  uint64_t alpha_bytes = uint64_t{plane_width} * plane_height;
  bool alpha = (flags & kAlphaPlane) != 0;
  BlockLayout frames;
  frames.Add(&m->frame_buffers[0], yuv_bytes);
  if (alpha) frames.Add(&m->alpha_buffers[0], alpha_bytes);
  if (!all_key) {
    frames.Add(&m->frame_buffers[1], yuv_bytes);
    if (alpha) frames.Add(&m->alpha_buffers[1], alpha_bytes);
  }

  // Read-ahead size and simulated speed. Read-ahead beyond the data a file
  // holds would never fill.
  uint32_t read_ahead = m->peak_second_bytes;
  if ((request & kUseReadAhead) && g_preset_read_ahead != kUnset) {
    read_ahead = static_cast<uint32_t>(g_preset_read_ahead);
    g_preset_read_ahead = kUnset;
  }
  if (!in_memory && read_ahead > available) read_ahead = static_cast<uint32_t>(available);
  uint32_t sim_speed = 0;
  if ((request & kUseSimulatedSpeed) && g_preset_sim_speed != kUnset) {
    sim_speed = static_cast<uint32_t>(g_preset_sim_speed);
    g_preset_sim_speed = kUnset;
  }

  // The memory the movie will take, bounded before the large blocks exist.
  uint64_t needed = layout.TotalSize() + frames.TotalSize() + 4 * uint64_t{m->width} * m->height;
  if (!in_memory) needed += uint64_t{h.largest_frame_size} + ReadAheadSizeFor(r, read_ahead);
  if (needed > kMaxMovieMemory) {
    std::string text = std::string(kErrorOutOfMemory) + " The movie needs " + std::to_string(needed >> 20) +
                       " MB; a movie may take at most " + std::to_string(kMaxMovieMemory >> 20) + " MB.";
    return fail(text.c_str());
  }

  m->frame_block = static_cast<uint8_t*>(frames.Allocate());
  if (!m->frame_block) return fail(kErrorOutOfMemory);
  m->memory_used += static_cast<uint32_t>(frames.TotalSize());
  if (all_key) {
    m->frame_buffers[1] = m->frame_buffers[0];
    m->alpha_buffers[1] = m->alpha_buffers[0];
  }

  // Data placement: in memory, preloaded, or streamed through the ring.
  uint32_t first_offset = index[0] & ~1u;
  uint32_t movie_size = h.size_minus_8 + 8;
  if (in_memory) {
    m->file_image = const_cast<uint8_t*>(source.image) + first_offset;
    m->image_bytes = movie_size - first_offset;
  } else {
    m->readahead_size = ReadAheadSizeFor(r, read_ahead);
    if (m->readahead_size >= uint64_t{h.size_minus_8} * 9 / 10) {
      m->flags |= kPreload;
    }
    if (m->flags & kPreload) {
      // Only what the file holds: a cut-short file plays up to its end.
      uint32_t image_bytes = static_cast<uint32_t>(std::min<uint64_t>(movie_size, available) - first_offset);
      m->file_image = static_cast<uint8_t*>(AllocBlock(image_bytes ? image_bytes : 1));
      if (!m->file_image) return fail(kErrorOutOfMemory);
      m->owns_file_image = true;
      m->memory_used += image_bytes;
      m->readahead_size = 0;
      StartReadAhead(r, nullptr, 0, movie_size, sim_speed);
      m->image_bytes = BufferedRead(r, 0, first_offset, m->file_image, image_bytes);
      CloseReader(r);
      m->reader_open = false;
      r->foreground_ms = 0;
      r->read_error = 0;  // a frame past image_bytes is the read error, when it is loaded
    } else {
      if (!AllocateStreaming(m)) return fail(kErrorOutOfMemory);
      StartReadAhead(r, m->readahead_buffer, m->readahead_size, movie_size, sim_speed);
    }
  }

  m->change_map[m->map_size] = 0;
  m->current_frame = 0xFFFFFFFFu;
  m->skip_threshold_ms = rate_numerator ? static_cast<uint32_t>(2000ull * rate_denominator / rate_numerator) : 2000;
  m->video_on = 1;

  LoadFrame(m, 1);
  m->open_ms = TimerRead() - open_start;

  // Tracks: each requested identifier picks the first track that carries it.
  for (uint32_t i = 0; i < g_track_request_count; ++i) {
    for (uint32_t t = 0; t < h.audio_track_count; ++t) {
      if (ids[t] == g_track_request[i]) {
        m->selected_tracks[m->selected_track_count++] = t;
        break;
      }
    }
  }
  ResetTrackRequest();
  OpenTracks(m);
  if (m->selected_track_count) {
    m->sound_on = 1;
    RegisterSound(m);
  }

  bool data_in_memory = m->file_image != nullptr;
  if (!(m->flags & kNoBackgroundReading) && !data_in_memory) RegisterReading(m);
  InstallReaderLocks(m);
  if (!data_in_memory && !(m->flags & kNoReadAheadFill)) {
    while (BackgroundStep(r) != 0) {
    }
  }
  return m;
}

void CloseMovie(Movie* m) {
  if (!m) return;
  AccountPendingTimes(m);
  m->paused = 1;
  SetChannelsPaused(m, 1);
  if (m->frames_decoded && TracksPlay(m)) ServiceSoundChannels(m);
  {
    std::lock_guard lock(g_services_mutex);
    int destroyed = UnregisterClients(m->reader_registered ? g_reading_service : nullptr, &m->reader_client,
                                      m->sound_registered ? g_sound_service : nullptr, &m->sound_client, true);
    if (destroyed & 1) g_reading_service = nullptr;
    if (destroyed & 2) g_sound_service = nullptr;
  }
  CloseTracks(m);
  DestroyConverter(m->converter);
  if (m->owns_file_image) FreeBlock(m->file_image);
  if (m->reader_open) CloseReader(&m->reader);
  FreeBlock(m->streaming_block);
  FreeBlock(m->frame_block);
  uint64_t size = sizeof(Movie);
  m->~Movie();
  std::memset(static_cast<void*>(m), 0, size);
  FreeBlock(m);
}

}  // namespace dova
