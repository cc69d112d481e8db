#include "core/opening_movie.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/alloc.h"
#include "blit/convert.h"
#include "core/audio_track.h"
#include "core/error_text.h"
#include "core/frame_cycle.h"
#include "core/movie_services.h"
#include "core/reading_client.h"
#include "core/sound_feed.h"
#include "platform/timer.h"
#include "video/video_decoder.h"

namespace dova {
namespace {

// Rounds a coded dimension to the plane size: twice the chroma size, which is
// the half size rounded up to a multiple of 8.
uint32_t ChromaSize(uint32_t coded) { return ((coded + 1) / 2 + 7) / 8 * 8; }

// Turns words read as little-endian bytes into numbers, in place.
void WordsFromFile(uint32_t* words, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) words[i] = LoadWord(reinterpret_cast<uint8_t*>(&words[i]));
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

}  // namespace

OpeningMovie::~OpeningMovie() {
  if (reader_open_) CloseReader(&reader_);
  if (m_) {
    if (m_->reader_open) CloseReader(&m_->reader);
    DestroyConverter(m_->converter);
    FreeBlock(m_->frame_block);
    FreeBlock(m_->streaming_block);
    if (m_->owns_file_image) FreeBlock(m_->file_image);
    m_->~Movie();
  }
  FreeBlock(record_);
  if (!error_.empty() && !*MovieErrorText()) SetMovieErrorText(error_.c_str());
}

bool OpeningMovie::ReadHeader() {
  uint8_t header_bytes[kHeaderSize];
  uint32_t got = 0;
  if (in_memory_) {
    if (!source_.image) return Fail(kErrorOpeningFile);
    available_ = source_.image_size;
    got = static_cast<uint32_t>(available_ < kHeaderSize ? available_ : kHeaderSize);
    std::memcpy(header_bytes, source_.image, got);
  } else {
    bool borrow = (request_ & kSourceFileHandle) != 0;
    if (!OpenReader(&reader_, source_.path, source_.file, borrow)) return Fail(kErrorOpeningFile);
    reader_open_ = true;
    int64_t size = FileSize(reader_.file);
    available_ = size > 0 && static_cast<uint64_t>(size) > reader_.base_offset ? size - reader_.base_offset : 0;
    got = DirectRead(&reader_, 0, header_bytes, kHeaderSize);
  }
  if (got < 4 || !MovieRevision(LoadWord(header_bytes))) return Fail(kErrorNotDova);
  if (got < kHeaderSize) return Fail(Damaged("the file ends inside its header"));
  h_ = ParseHeader(header_bytes);
  if (h_.frame_count == 0) return Fail(kErrorNoFrames);
  // A file may be cut short or still growing: it is played up to the missing
  // data, which then is a read error. A memory image must be whole.
  if (const char* problem = CheckHeader(h_, available_, !in_memory_)) return Fail(Damaged(problem));
  return true;
}

// Plane sizes, the movie's flags with its scaling mode, and the rate it
// plays at (the preset one when asked for).
bool OpeningMovie::ChooseGeometryAndRate() {
  chroma_width_ = ChromaSize(h_.width);
  chroma_height_ = ChromaSize(h_.height);
  plane_width_ = 2 * chroma_width_;
  plane_height_ = 2 * chroma_height_;
  map_columns_ = plane_width_ / 16;
  map_size_ = map_columns_ * (plane_height_ / 16);
  flags_ = (request_ | (h_.video_flags & kGrayscaleFlag)) & ~kScaleModeMask;
  if (!(h_.video_flags & kAlphaPlane)) flags_ &= ~kAlphaPlane;
  mode_ = (request_ & kScaleModeMask) >> kScaleModeShift;
  if (mode_ == 7)
    mode_ = 0;
  else if (mode_ == 0)
    mode_ = (h_.video_flags & kScaleModeMask) >> kScaleModeShift;
  if (mode_ > 6) mode_ = 0;
  flags_ |= mode_ << kScaleModeShift;
  flags_ |= RevisionFlags(MovieRevision(h_.signature));
  rate_numerator_ = h_.rate_numerator;
  rate_denominator_ = h_.rate_denominator;
  if ((request_ & kUseFrameRate) && presets_.rate_numerator != OpenPresets::kUnset) {
    rate_numerator_ = static_cast<uint32_t>(presets_.rate_numerator);
    rate_denominator_ = presets_.rate_denominator;
    presets_.rate_numerator = OpenPresets::kUnset;
    // 0 plays as fast as possible; any other rate follows the movies' own rule.
    if (rate_numerator_ != 0 && !FrameRateAccepted(rate_numerator_, rate_denominator_))
      return Fail("The frame rate " + std::to_string(rate_numerator_) + "/" + std::to_string(rate_denominator_) +
                  " is out of range (at most 10000 frames per second, at least one a minute).");
  }
  history_length_ = RoundedFrameRate(h_.rate_numerator, h_.rate_denominator);
  return true;
}

// The record and its arrays, in one block; the reader moves into it.
bool OpeningMovie::AllocateRecord() {
  Movie* m = nullptr;
  uint8_t* change_map = nullptr;
  uint32_t* history[kHistoryArrays];
  uint32_t* selected = nullptr;
  uint32_t *max_decoded = nullptr, *formats = nullptr, *ids = nullptr, *index = nullptr;
  BlockLayout layout;
  layout.Add(&m, sizeof(Movie));
  layout.Add(&change_map, uint64_t{map_size_} + 16);
  for (uint32_t*& array : history) layout.Add(&array, 4 * uint64_t{history_length_});
  uint32_t requested = presets_.track_count ? presets_.track_count : 1;
  AudioTrack* tracks = nullptr;
  VideoStreamStorage* streams = nullptr;
  layout.Add(&tracks, sizeof(AudioTrack) * uint64_t{requested});
  layout.Add(&selected, 4 * uint64_t{requested});
  layout.Add(&streams, VideoStreamStorageBytes(plane_width_));
  if (h_.audio_track_count) {
    layout.Add(&max_decoded, 4 * uint64_t{h_.audio_track_count});
    layout.Add(&formats, 4 * uint64_t{h_.audio_track_count});
    layout.Add(&ids, 4 * uint64_t{h_.audio_track_count});
  }
  layout.Add(&index, 4 * (uint64_t{h_.last_index_entry} + 1));
  record_ = layout.Allocate();
  if (!record_) return Fail(kErrorOutOfMemory);
  record_bytes_ = layout.TotalSize();
  m = m_ = new (record_) Movie{};
  m->reader_client.owner = m;
  m->sound_client.owner = m;
  m->memory_used = static_cast<uint32_t>(record_bytes_);
  m->change_map = change_map;
  for (int i = 0; i < kHistoryArrays; ++i) m->history[i] = history[i];
  m->selected_tracks = selected;
  m->tracks = tracks;
  m->stream_storage = streams;
  m->track_max_decoded = max_decoded;
  m->track_format = formats;
  m->track_id = ids;
  m->frame_index = index;
  m->converter = CreateConverter();
  if (!m->converter) return Fail(kErrorOutOfMemory);
  if (reader_open_) {
    m->reader.file = reader_.file;
    m->reader.borrowed_handle = reader_.borrowed_handle;
    m->reader.base_offset = reader_.base_offset;
    m->reader.file_pos = reader_.file_pos;
    m->reader.deliver_pos = reader_.deliver_pos;
    reader_open_ = false;
    m->reader_open = true;
  }
  return true;
}

// Track table and index (copied from an image too, so every word is aligned).
bool OpeningMovie::ReadTables() {
  uint32_t* const arrays[] = {m_->track_max_decoded, m_->track_format, m_->track_id};
  uint32_t* const index = m_->frame_index;
  const uint32_t track_bytes = 4 * h_.audio_track_count;
  const uint32_t index_bytes = 4 * (h_.last_index_entry + 1);
  if (in_memory_) {
    const uint8_t* p = source_.image + kHeaderSize;
    for (uint32_t* array : arrays) {
      if (track_bytes) std::memcpy(array, p, track_bytes);
      p += track_bytes;
    }
    std::memcpy(index, p, index_bytes);
  } else {
    MovieReader* r = &m_->reader;
    for (uint32_t* array : arrays)
      if (track_bytes && DirectRead(r, kNoPosition, array, track_bytes) != track_bytes)
        return Fail(Damaged("the file ends inside its track table or frame index"));
    if (DirectRead(r, kNoPosition, index, index_bytes) != index_bytes)
      return Fail(Damaged("the file ends inside its track table or frame index"));
  }
  WordsFromFile(index, h_.last_index_entry + 1);
  for (uint32_t* array : arrays) WordsFromFile(array, h_.audio_track_count);
  if (const char* problem = CheckIndex(h_, index, available_, !in_memory_)) return Fail(Damaged(problem));
  SetFigures();
  return true;
}

// The header's figures and the sizes taken from them.
void OpeningMovie::SetFigures() {
  Movie* m = m_;
  m->revision = MovieRevision(h_.signature);
  m->frame_count = h_.frame_count;
  m->coded_width = h_.width;
  m->coded_height = h_.height;
  m->width = h_.width;
  m->height = h_.height;
  if (mode_ == 3 || mode_ == 4 || mode_ == 5) m->width *= 2;
  if (mode_ == 1 || mode_ == 2 || mode_ == 4 || mode_ == 5) m->height *= 2;
  m->plane_width = plane_width_;
  m->plane_height = plane_height_;
  m->chroma_width = chroma_width_;
  m->chroma_height = chroma_height_;
  m->map_columns = map_columns_;
  m->map_size = map_size_;
  m->flags = flags_;
  m->video_flags = h_.video_flags;
  m->size_minus_8 = h_.size_minus_8;
  m->largest_frame_size = h_.largest_frame_size;
  m->last_index_entry = h_.last_index_entry;
  m->audio_track_count = h_.audio_track_count;
  m->rate_numerator = rate_numerator_;
  m->rate_denominator = rate_denominator_;
  m->file_rate_numerator = h_.rate_numerator;
  m->file_rate_denominator = h_.rate_denominator;
  m->history_length = history_length_;
  m->update_rect_count = -1;
  PeakSecond(m->frame_index, h_.frame_count, history_length_, &m->peak_second_bytes, &m->peak_second_start);
}

// Frame buffers, then the movie's data: in memory, preloaded or streamed,
// within the memory a movie may take.
bool OpeningMovie::AllocateBuffers() {
  Movie* m = m_;
  // One or two Y+U+V buffers, with alpha planes when decoded.
  const bool all_key = AllKeyFrames(m->frame_index, h_.frame_count);
  uint64_t yuv_bytes = uint64_t{plane_width_} * plane_height_ + 2 * uint64_t{chroma_width_} * chroma_height_;
  uint64_t alpha_bytes = uint64_t{plane_width_} * plane_height_;
  bool alpha = (flags_ & kAlphaPlane) != 0;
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
  if ((request_ & kUseReadAhead) && presets_.read_ahead != OpenPresets::kUnset) {
    read_ahead = static_cast<uint32_t>(presets_.read_ahead);
    presets_.read_ahead = OpenPresets::kUnset;
  }
  if (!in_memory_ && read_ahead > available_) read_ahead = static_cast<uint32_t>(available_);
  uint32_t sim_speed = 0;
  if ((request_ & kUseSimulatedSpeed) && presets_.sim_speed != OpenPresets::kUnset) {
    sim_speed = static_cast<uint32_t>(presets_.sim_speed);
    presets_.sim_speed = OpenPresets::kUnset;
  }

  // The memory the movie will take, bounded before the large blocks exist.
  uint64_t needed = record_bytes_ + frames.TotalSize() + 4 * uint64_t{m->width} * m->height;
  if (!in_memory_) needed += uint64_t{h_.largest_frame_size} + ReadAheadSizeFor(&m->reader, read_ahead);
  if (needed > kMaxMovieMemory)
    return Fail(std::string(kErrorOutOfMemory) + " The movie needs " + std::to_string(needed >> 20) +
                " MB; a movie may take at most " + std::to_string(kMaxMovieMemory >> 20) + " MB.");

  m->frame_block = static_cast<uint8_t*>(frames.Allocate());
  if (!m->frame_block) return Fail(kErrorOutOfMemory);
  m->memory_used += static_cast<uint32_t>(frames.TotalSize());
  if (all_key) {
    m->frame_buffers[1] = m->frame_buffers[0];
    m->alpha_buffers[1] = m->alpha_buffers[0];
  }
  return PlaceData(read_ahead, sim_speed);
}

bool OpeningMovie::PlaceData(uint32_t read_ahead, uint32_t sim_speed) {
  Movie* m = m_;
  MovieReader* r = &m->reader;
  uint32_t first_offset = m->frame_index[0] & ~1u;
  uint32_t movie_size = h_.size_minus_8 + 8;
  if (in_memory_) {
    m->file_image = const_cast<uint8_t*>(source_.image) + first_offset;
    m->image_bytes = movie_size - first_offset;
    return true;
  }
  m->readahead_size = ReadAheadSizeFor(r, read_ahead);
  if (m->readahead_size >= uint64_t{h_.size_minus_8} * 9 / 10) {
    m->flags |= kPreload;
  }
  if (m->flags & kPreload) {
    // Only what the file holds: a cut-short file plays up to its end.
    uint32_t image_bytes = static_cast<uint32_t>(std::min<uint64_t>(movie_size, available_) - first_offset);
    m->file_image = static_cast<uint8_t*>(AllocBlock(image_bytes ? image_bytes : 1));
    if (!m->file_image) return Fail(kErrorOutOfMemory);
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
    if (!AllocateStreaming(m)) return Fail(kErrorOutOfMemory);
    StartReadAhead(r, m->readahead_buffer, m->readahead_size, movie_size, sim_speed);
  }
  return true;
}

Movie* OpeningMovie::Start(uint32_t open_start) {
  Movie* m = m_;
  m->change_map[m->map_size] = 0;
  m->current_frame = 0xFFFFFFFFu;
  m->skip_threshold_ms =
      rate_numerator_ ? static_cast<uint32_t>(2000ull * rate_denominator_ / rate_numerator_) : 2000;
  m->video_on = 1;

  LoadFrame(m, 1);
  m->open_ms = TimerRead() - open_start;

  // Tracks: each requested identifier picks the first track that carries it.
  for (uint32_t i = 0; i < presets_.track_count; ++i) {
    for (uint32_t t = 0; t < h_.audio_track_count; ++t) {
      if (m->track_id[t] == presets_.tracks[i]) {
        m->selected_tracks[m->selected_track_count++] = t;
        break;
      }
    }
  }
  presets_.ResetTracks();
  OpenTracks(m);
  if (m->selected_track_count) {
    m->sound_on = 1;
    RegisterSound(m);
  }

  bool data_in_memory = m->file_image != nullptr;
  if (!(m->flags & kNoBackgroundReading) && !data_in_memory) RegisterReading(m);
  InstallReaderLocks(m);
  if (!data_in_memory && !(m->flags & kNoReadAheadFill)) {
    while (BackgroundStep(&m->reader) != 0) {
    }
  }
  // Open: nothing is undone any more.
  m_ = nullptr;
  record_ = nullptr;
  return m;
}

}  // namespace dova
