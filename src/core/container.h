// The container's header, track table and frame index: parsing, checks and
// the figures derived from them at open.
#pragma once
#include <cstdint>
#include <string>

#include "format/container_layout.h"

namespace dova {

// Largest coded width or height of a movie: a tiny damaged file must not make
// the open allocate gigabytes of frame buffers. Writers refuse what readers refuse.
constexpr uint32_t kMaxMovieDimension = 8192;
// Fastest and slowest frame rates of a movie: at most 10000 frames per second
// (rounded; the rate sizes the one-second history) and at least one frame a
// minute (a slower rate would leave a player waiting for ages per frame).
constexpr uint32_t kMaxRoundedRate = 10000;
constexpr uint32_t kLongestFrameSeconds = 60;
// Most sound tracks a movie may have: every track a tool decodes holds a
// decoder, and a tiny damaged file must not ask for thousands of them.
constexpr uint32_t kMaxAudioTracks = 256;
// Most memory an open movie may take (1 GB): its record and index, frame
// buffers, frame read buffer and read-ahead, and one 32-bit picture of the
// display size, which any display of the movie needs. A preloaded movie's
// data is not counted: the file bounds it.
constexpr uint64_t kMaxMovieMemory = uint64_t{1} << 30;


// Error texts of the open.
extern const char kErrorOpeningFile[];
extern const char kErrorNotDova[];
extern const char kErrorNoFrames[];
extern const char kErrorOutOfMemory[];
extern const char kErrorDamaged[];

// "The file is damaged." with the file's name (null: none) and what is wrong
// ("Name: the problem."), the name shortened from its start so the whole
// fits the 255 characters of the error text.
std::string DamagedFileText(const char* name, const char* problem);

// The revision letter when the signature is "DOV" with an accepted
// revision ('f' to 'i'), else 0.
char MovieRevision(uint32_t signature);
// The decoder compatibility flags a revision sets in the movie's flags.
uint32_t RevisionFlags(char revision);

// Checks what can be checked from the header alone against the bytes the
// source holds (available). With partial, only the header, track table and
// index must be there: a file may be cut short or still growing, and the
// frames past its end become read errors when they are played; otherwise
// (a memory image) the whole movie must be. Returns what is wrong, as a
// phrase for the damaged-file text, or null.
const char* CheckHeader(const MovieHeader& h, uint64_t available, bool partial);

// Offset of the first frame: the first byte after the index.
uint64_t FirstFrameOffset(const MovieHeader& h);

// Checks the index against the header and the source (as CheckHeader);
// what is wrong or null.
const char* CheckIndex(const MovieHeader& h, const uint32_t* index, uint64_t available, bool partial);

// True when numerator / denominator is a frame rate a movie may have: both
// terms non-zero and the rate within the limits above.
bool FrameRateAccepted(uint32_t numerator, uint32_t denominator);

// Rounded frame rate K (at least 1): K frames count as one second of data.
uint32_t RoundedFrameRate(uint32_t numerator, uint32_t denominator);

// The largest number of bytes in K consecutive frames and the first frame
// (from 0) where it starts.
void PeakSecond(const uint32_t* index, uint32_t frame_count, uint32_t k, uint32_t* bytes, uint32_t* start);

// True when every frame of the index is a key frame.
bool AllKeyFrames(const uint32_t* index, uint32_t frame_count);

}  // namespace dova
