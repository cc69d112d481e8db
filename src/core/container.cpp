/*
 * Checks a movie's header and frame index and derives figures from them. CheckHeader and
 * CheckIndex return the first problem found as a phrase, and DamagedFileText wraps it into the
 * error text. The header goes first, since the index checks rely on its sizes and its entry count.
 */
#include "core/container.h"

#include <cctype>
#include <cstring>

#include "format/flags.h"

namespace dova {

const char kErrorOpeningFile[] = "Error opening file.";
const char kErrorNotDova[] = "Not a Dova file.";
const char kErrorNoFrames[] = "The file doesn't contain any compressed frames yet.";
const char kErrorOutOfMemory[] = "Out of memory.";
const char kErrorDamaged[] = "The file is damaged.";

std::string DamagedFileText(const char* name, const char* problem) {
  std::string text = std::string(kErrorDamaged) + " ";
  std::string shown = name ? name : "";
  // Room for the name: 255 less the prefix, the problem and the 3 characters of ": " and the final
  // ".". A longer name keeps its last room - 3 characters behind "...".
  const size_t room = 255 - text.size() - std::strlen(problem) - 3;
  if (shown.size() > room) shown = "..." + shown.substr(shown.size() - (room > 3 ? room - 3 : 0));
  if (shown.empty()) {
    text += problem;
    // With no name the problem starts the sentence: null and "the movie size is above 4 GB" give
    // "The file is damaged. The movie size is above 4 GB."
    text[text.size() - std::strlen(problem)] = static_cast<char>(std::toupper(static_cast<unsigned char>(*problem)));
  } else {
    text += shown + ": " + problem;
  }
  return text + ".";
}

char MovieRevision(uint32_t signature) {
  if ((signature & 0xFFFFFF) != (MovieSignature(0) & 0xFFFFFF)) return 0;
  char r = static_cast<char>(signature >> 24);
  return r >= 'f' && r <= 'i' ? r : 0;
}

uint32_t RevisionFlags(char revision) {
  if (revision == 'f' || revision == 'g') return kOldBitstream | kChromaSwapFlag;
  if (revision == 'h') return kOldBitstream;
  return 0;
}

uint64_t FirstFrameOffset(const MovieHeader& h) {
  // Header, then 12 bytes per track and 4 per index entry: 2 tracks and last_index_entry 100 give
  // kHeaderSize + 24 + 404.
  return kHeaderSize + 12 * uint64_t{h.audio_track_count} + 4 * (uint64_t{h.last_index_entry} + 1);
}

const char* CheckHeader(const MovieHeader& h, uint64_t available, bool partial) {
  uint64_t movie_size = uint64_t{h.size_minus_8} + 8;
  if (h.width == 0 || h.height == 0 || h.width > kMaxMovieDimension || h.height > kMaxMovieDimension)
    return "the picture size is 0 or above 8192";
  if (h.last_index_entry < h.frame_count) return "the frame index has fewer entries than frames";
  if (!FrameRateAccepted(h.rate_numerator, h.rate_denominator))
    return "the frame rate is 0, above 10000 frames per second or below one frame a minute";
  if (h.audio_track_count > kMaxAudioTracks) return "it names more than 256 sound tracks";
  if (movie_size > 0xFFFFFFFFu) return "the movie size is above 4 GB";
  if (FirstFrameOffset(h) > movie_size) return "the frame index runs past the end of the movie";
  if (FirstFrameOffset(h) > available) return "the file ends inside its track table or frame index";
  if (!partial && movie_size > available) return "the movie is longer than its data";
  if (h.largest_frame_size == 0 || h.largest_frame_size > movie_size) return "the largest frame size is out of range";
  return nullptr;
}

const char* CheckIndex(const MovieHeader& h, const uint32_t* index, uint64_t available, bool partial) {
  uint64_t movie_size = uint64_t{h.size_minus_8} + 8;
  // Bit 0 of an entry is the key-frame flag (AllKeyFrames reads it), so offsets mask it off; entry
  // k + 1 is where frame k ends.
  uint32_t previous = index[0] & ~1u;
  if (previous < FirstFrameOffset(h)) return "the first frame starts inside the frame index";
  for (uint32_t k = 1; k <= h.frame_count; ++k) {
    uint32_t offset = index[k] & ~1u;
    if (offset < previous) return "the frame index runs backwards";
    if (offset - previous > h.largest_frame_size) return "a frame is larger than the largest frame size";
    previous = offset;
  }
  if (previous > movie_size) return "the last frame ends past the end of the movie";
  if (!partial && previous > available) return "the last frame ends past the end of the data";
  return nullptr;
}

bool FrameRateAccepted(uint32_t numerator, uint32_t denominator) {
  if (numerator == 0 || denominator == 0) return false;
  return RoundedFrameRate(numerator, denominator) <= kMaxRoundedRate &&
         denominator <= uint64_t{numerator} * kLongestFrameSeconds;
}

uint32_t RoundedFrameRate(uint32_t numerator, uint32_t denominator) {
  if (denominator == 0) return 1;
  // Rounds to the nearest whole rate: 30000/1001 gives 30500 / 1001 = 30. A rate of 1/60 rounds to
  // 0 and is raised to 1.
  uint32_t k = static_cast<uint32_t>((uint64_t{numerator} + denominator / 2) / denominator);
  return k ? k : 1;
}

void PeakSecond(const uint32_t* index, uint32_t frame_count, uint32_t k, uint32_t* bytes, uint32_t* start) {
  uint32_t best = 0, best_start = 0;
  if (frame_count > k) {
    for (uint32_t i = 0; i + k + 1 <= frame_count; ++i) {
      uint32_t span = index[i + k] - index[i];
      if (span > best) {
        best = span;
        best_start = i;
      }
    }
  }
  // With k or fewer frames, or no bytes in any window, the average is scaled to k frames: 4 frames
  // of 1000 bytes with k = 10 give 10000.
  if (best == 0) {
    best = static_cast<uint32_t>(uint64_t{index[frame_count] - index[0]} * k / frame_count);
    best_start = 0;
  }
  *bytes = best;
  *start = best_start;
}

bool AllKeyFrames(const uint32_t* index, uint32_t frame_count) {
  for (uint32_t k = 0; k < frame_count; ++k)
    if (!(index[k] & 1)) return false;
  return true;
}

}  // namespace dova
