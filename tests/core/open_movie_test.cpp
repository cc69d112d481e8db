/*
 * Checks OpenMovie across three sources: a path, a file handle at an offset, and a memory image.
 * Damaged headers are refused before any large allocation, no file is left open, and
 * MovieErrorText names the problem. Further tests cover the limits that are still accepted, files
 * cut short, the preload threshold, the aliasing and alignment of frame buffers, how header and
 * request flags merge, and plane rounding for odd sizes. Presets are process-wide. The rate and
 * read-ahead presets are taken only by an open that passes their flag, and every open resets the
 * track request.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "base/alloc.h"
#include "core/container.h"
#include "core/error_text.h"
#include "core/frame_cycle.h"
#include "core/open_movie.h"
#include "support/fake_sound.h"
#include "support/movie_fixture.h"

namespace dova {
namespace {

using test::FixtureOptions;
using test::FrameByte;
using test::MakeMovie;
using test::TempFile;

// Every file open here reads in the foreground, without background reading.
constexpr uint32_t kQuiet = kNoBackgroundReading;

// True when the current frame's data is exactly the fixture's bytes for frame n: the size must
// match and each byte must equal FrameByte(n, i).
bool FrameDataIs(const Movie* m, uint32_t n, uint32_t bytes) {
  if (m->frame_size != bytes) return false;
  for (uint32_t i = 0; i < bytes; ++i)
    if (m->frame_data[i] != FrameByte(n, i)) return false;
  return true;
}

// The file descriptors the process holds.
size_t OpenFiles() {
  // Relies on /proc/self/fd, a Linux interface. The count is only compared before and after an
  // open, so any fixed offset in it cancels out.
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// Opens the bytes as a memory image, with the request flags combined with kSourceMemoryImage.
Movie* OpenImage(const std::vector<uint8_t>& bytes, uint32_t request = 0) {
  MovieSource s;
  s.image = bytes.data();
  s.image_size = bytes.size();
  return OpenMovie(s, request | kSourceMemoryImage);
}

TEST(OpenMovie, PathFileAtAnOffsetAndMemoryImageGiveTheSameMovie) {
  FixtureOptions o;
  o.frame_count = 12;
  o.tracks = {{0x7000AC44, 0}};
  auto movie = MakeMovie(o);
  TempFile plain(movie);
  // 5000 bytes before the movie and padding behind it, as in a packed player.
  std::vector<uint8_t> wrapped(5000 + movie.size() + 700, 0x5A);
  std::copy(movie.begin(), movie.end(), wrapped.begin() + 5000);
  TempFile outer(wrapped, "player.bin");

  Movie* a = OpenMovie(plain.path().c_str(), kQuiet);
  // The handle is left at byte 5000, and the movie read from it matches the others, so reading
  // begins at that position and not at the file's start.
  FileHandle h = OpenFileForReading(outer.path().c_str());
  ASSERT_TRUE(SeekFile(h, 5000));
  MovieSource in_file;
  in_file.file = h;
  Movie* b = OpenMovie(in_file, kQuiet | kSourceFileHandle);
  Movie* c = OpenImage(movie);
  // All three sources must agree on header values and derived sizes. A 64-wide picture has 32-wide
  // chroma, and 64 x 48 planes make 4 x 3 = 12 blocks of 16 pixels in the change map.
  for (Movie* m : {a, b, c}) {
    ASSERT_NE(m, nullptr) << MovieErrorText();
    EXPECT_EQ(m->frame_count, 12u);
    EXPECT_EQ(m->coded_width, 64u);
    EXPECT_EQ(m->plane_width, 64u);
    EXPECT_EQ(m->plane_height, 48u);
    EXPECT_EQ(m->chroma_width, 32u);
    EXPECT_EQ(m->map_size, 12u);
    EXPECT_EQ(m->current_frame, 1u);
    // peak_second_bytes is compared with the value from the path-opened movie.
    EXPECT_EQ(m->peak_second_bytes, a->peak_second_bytes);
    EXPECT_EQ(m->track_format[0], 0x7000AC44u);
    // Frame 1: one audio packet (4 + 4 + 8 bytes) before the video data.
    EXPECT_EQ(m->frame_size, 16u + 1000u);
  }
  // Frames 2 to 12 are stepped together and compared byte for byte with the path-opened movie.
  for (uint32_t n = 2; n <= 12; ++n) {
    for (Movie* m : {a, b, c}) AdvanceFrame(m);
    EXPECT_EQ(std::memcmp(a->frame_data, b->frame_data, a->frame_size), 0);
    EXPECT_EQ(std::memcmp(a->frame_data, c->frame_data, a->frame_size), 0);
  }
  for (Movie* m : {a, b, c}) CloseMovie(m);
  // The test closes the handle itself, after all three movies are closed.
  CloseFile(h);
}

// Writes a word of the movie at a byte offset.
void Patch(std::vector<uint8_t>& v, size_t at, uint32_t value) { SetWord(v, at, value); }

// One damage to apply to a good fixture, with the expected start of the error text. For
// damaged-file errors it also holds the problem stated after the file name.
struct BadCase {
  const char* name;
  void (*damage)(std::vector<uint8_t>& movie);
  const char* text;     // the text, or how it starts
  const char* problem;  // what a damaged file's text says is wrong
};

TEST(OpenMovie, RejectsBadFilesWithAClearText) {
  // Fixture layout: 44-byte header, no tracks, 4 frames of 100 bytes.
  const char* header = "the file ends inside its header";
  const char* index = "the file ends inside its track table or frame index";
  const char* rate = "the frame rate is 0, above 10000 frames per second or below one frame a minute";
  // Patched offsets are words of the 44-byte header (4, 8, 12 up to 40) or of the frame index that
  // starts at 44, and each case breaks one check. The default rate is 30 at offset 28 over a
  // denominator at 32, so 1/61 falls below one frame a minute.
  const BadCase cases[] = {
      {"revision e", [](auto& v) { v[3] = 'e'; }, kErrorNotDova, ""},
      {"revision j", [](auto& v) { v[3] = 'j'; }, kErrorNotDova, ""},
      {"foreign", [](auto& v) { v[0] = 'R'; }, kErrorNotDova, ""},
      {"three bytes", [](auto& v) { v.resize(3); }, kErrorNotDova, ""},
      {"no frames", [](auto& v) { Patch(v, 8, 0); }, kErrorNoFrames, ""},
      {"short header", [](auto& v) { v.resize(40); }, kErrorDamaged, header},
      {"short index", [](auto& v) { v.resize(50); }, kErrorDamaged, index},
      {"index too short", [](auto& v) { Patch(v, 16, 3); }, kErrorDamaged, "the frame index has fewer entries than frames"},
      {"index backwards", [](auto& v) { Patch(v, 44 + 8, 70); }, kErrorDamaged, "the frame index runs backwards"},
      {"index into header", [](auto& v) { Patch(v, 44, 40 | 1); }, kErrorDamaged, "the first frame starts inside the frame index"},
      {"index past the end", [](auto& v) { Patch(v, 44 + 16, 5000); }, kErrorDamaged, "a frame is larger than the largest frame size"},
      {"frame over largest", [](auto& v) { Patch(v, 12, 99); }, kErrorDamaged, "a frame is larger than the largest frame size"},
      {"zero width", [](auto& v) { Patch(v, 20, 0); }, kErrorDamaged, "the picture size is 0 or above 8192"},
      {"huge width", [](auto& v) { Patch(v, 20, 8193); }, kErrorDamaged, "the picture size is 0 or above 8192"},
      {"absurd rate", [](auto& v) { Patch(v, 28, 0xFFFF0000); }, kErrorDamaged, rate},
      {"rate 10001", [](auto& v) { Patch(v, 28, 10001); }, kErrorDamaged, rate},
      {"a frame per 61 s", [](auto& v) { Patch(v, 28, 1); Patch(v, 32, 61); }, kErrorDamaged, rate},
      {"rate 30/2^32-1", [](auto& v) { Patch(v, 32, 0xFFFFFFFF); }, kErrorDamaged, rate},
      {"rate 0/1", [](auto& v) { Patch(v, 28, 0); }, kErrorDamaged, rate},
      {"rate 30/0", [](auto& v) { Patch(v, 32, 0); }, kErrorDamaged, rate},
      {"huge size", [](auto& v) { Patch(v, 4, 0xFFFFFFFF); }, kErrorDamaged, "the movie size is above 4 GB"},
      {"2^31 frames", [](auto& v) { Patch(v, 8, 0x80000000); Patch(v, 16, 0x80000000); }, kErrorDamaged,
       "the frame index runs past the end of the movie"},
      {"2^30 tracks", [](auto& v) { Patch(v, 40, 0x40000000); }, kErrorDamaged, "it names more than 256 sound tracks"},
      {"257 tracks", [](auto& v) { Patch(v, 40, 257); }, kErrorDamaged, "it names more than 256 sound tracks"},
      // 8192 x 8192 shown at twice the size needs 1 GB for one 32-bit picture alone.
      {"8192 doubled", [](auto& v) { Patch(v, 20, 8192); Patch(v, 24, 8192); Patch(v, 36, 4u << 28); },
       "Out of memory. The movie needs 1216 MB; a movie may take at most 1024 MB.", ""},
  };
  FixtureOptions o;
  o.frame_count = 4;
  o.frame_bytes = 100;
  const auto good = MakeMovie(o);
  // Each case damages a fresh copy and opens it twice, from a file and as a memory image,
  // expecting the same start of text both times.
  for (const BadCase& c : cases) {
    auto bad = good;
    c.damage(bad);
    TempFile file(bad);
    // Peak allocation, current allocation and the count of open descriptors are taken first, so
    // the test can check that a refusal frees everything and closes the file.
    ResetPeakAllocatedBytes();
    const uint64_t before = AllocatedBytes();
    const size_t files_before = OpenFiles();
    EXPECT_EQ(OpenMovie(file.path().c_str(), kQuiet), nullptr) << c.name;
    EXPECT_EQ(OpenFiles(), files_before) << c.name << ": the file stays open";
    std::string text = MovieErrorText();
    // rfind(prefix, 0) == 0 holds only when the text begins with the expected prefix.
    EXPECT_EQ(text.rfind(c.text, 0), 0u) << c.name << ": " << text;
    if (*c.problem) {
      // A damaged file's full text is the prefix, a space, the path, a colon, a space and the
      // problem with a full stop, for example "<prefix> <path>: the picture size is 0 or above
      // 8192."
      EXPECT_EQ(text, std::string(c.text) + " " + file.path() + ": " + c.problem + ".") << c.name;
    }
    // Refused before any work in proportion to what the header claims.
    EXPECT_LT(PeakAllocatedBytes() - before, 1u << 20) << c.name;
    EXPECT_EQ(AllocatedBytes(), before) << c.name;
    // A memory image has no name: the text starts the problem with a capital.
    EXPECT_EQ(OpenImage(bad), nullptr) << c.name;
    text = MovieErrorText();
    EXPECT_EQ(text.rfind(c.text, 0), 0u) << c.name << ": " << text;
    if (*c.problem) {
      // c.problem + 1 drops the problem's first letter, so the match holds whether or not the
      // memory-image text capitalises it.
      EXPECT_NE(text.find(std::string(c.problem + 1) + "."), std::string::npos) << c.name << ": " << text;
    }
  }
  // A path that cannot be opened gives exactly kErrorOpeningFile, with no path appended.
  EXPECT_EQ(OpenMovie("/nonexistent/movie.dov", 0), nullptr);
  EXPECT_STREQ(MovieErrorText(), kErrorOpeningFile);
  // A good open clears the text.
  Movie* m = OpenImage(good);
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(MovieErrorText(), "");
  CloseMovie(m);
}

// Each boundary value is accepted: 8192 x 8192, 10000 frames per second, and 1/60, one frame a
// minute. all_key makes every frame a key frame, which the aliasing test shows gives one shared
// picture buffer.
TEST(OpenMovie, TheLimitsThemselvesAreAccepted) {
  FixtureOptions o;
  o.frame_count = 2;
  o.frame_bytes = 100;
  o.all_key = true;
  struct {
    const char* name;
    void (*change)(std::vector<uint8_t>& movie);
  } cases[] = {
      {"8192 x 8192", [](auto& v) { Patch(v, 20, 8192); Patch(v, 24, 8192); }},
      {"10000 frames per second", [](auto& v) { Patch(v, 28, 10000); }},
      {"a frame a minute", [](auto& v) { Patch(v, 28, 1); Patch(v, 32, 60); }},
  };
  for (const auto& c : cases) {
    auto movie = MakeMovie(o);
    c.change(movie);
    Movie* m = OpenImage(movie);
    EXPECT_NE(m, nullptr) << c.name << ": " << MovieErrorText();
    CloseMovie(m);
  }
  // 256 tracks (each with an empty packet in every frame).
  o.tracks.assign(256, TrackDescription{0x7000AC44, 0});
  Movie* m = OpenImage(MakeMovie(o));
  EXPECT_NE(m, nullptr) << MovieErrorText();
  CloseMovie(m);
}

TEST(OpenMovie, AnOverriddenRateFollowsTheSameRule) {
  FixtureOptions o;
  o.frame_count = 2;
  const auto movie = MakeMovie(o);
  // 1/999999999 is far below one frame a minute. With kUseFrameRate this preset rate is refused
  // with its own text, which has no file part.
  PresetFrameRate(1, 999999999);
  EXPECT_EQ(OpenImage(movie, kUseFrameRate), nullptr);
  EXPECT_STREQ(MovieErrorText(),
               "The frame rate 1/999999999 is out of range (at most 10000 frames per second, at least one a minute).");
  PresetFrameRate(0, 0);  // as fast as possible
  // 0/0 passes the range check here, although a header rate of 0/1 or 30/0 is refused.
  Movie* m = OpenImage(movie, kUseFrameRate);
  ASSERT_NE(m, nullptr) << MovieErrorText();
  CloseMovie(m);
}

// A movie file cut short (a partial download) or still being written opens
// and plays up to the missing frame, which is a read error; a memory image
// must be whole.
TEST(OpenMovie, ACutShortFilePlaysUpToTheMissingFrame) {
  FixtureOptions o;
  o.frame_count = 4;
  o.frame_bytes = 20000;  // frames span several read-ahead chunks
  const auto whole = MakeMovie(o);
  const std::vector<uint8_t> cut(whole.begin(), whole.end() - 30000);  // frame 4 and half of frame 3 missing
  EXPECT_EQ(OpenImage(cut), nullptr);
  // Each reading mode must play frames 1 and 2 and report the gap only at frame 3: default
  // background reading, preload, and foreground reading.
  for (uint32_t request : {0u, uint32_t{kPreload}, uint32_t{kNoBackgroundReading}}) {
    TempFile file(cut);
    Movie* m = OpenMovie(file.path().c_str(), request);
    ASSERT_NE(m, nullptr) << MovieErrorText();
    EXPECT_TRUE(FrameDataIs(m, 1, 20000));
    EXPECT_EQ(DecodeFrame(m), 0) << request;
    AdvanceFrame(m);
    EXPECT_TRUE(FrameDataIs(m, 2, 20000)) << request;
    EXPECT_EQ(DecodeFrame(m), 0) << request;
    AdvanceFrame(m);
    EXPECT_EQ(DecodeFrame(m), 1) << request;  // frame 3 is not all there
    CloseMovie(m);
  }
  // Still being written: the rest arrives before frame 3 is read.
  TempFile file(cut);
  // Foreground reading; the append below happens between the advance to frame 2 and the advance to
  // frame 3.
  Movie* m = OpenMovie(file.path().c_str(), kNoBackgroundReading);
  ASSERT_NE(m, nullptr) << MovieErrorText();
  AdvanceFrame(m);
  // Appends the missing tail to the same file while the movie still has it open.
  FILE* f = std::fopen(file.path().c_str(), "ab");
  std::fwrite(whole.data() + cut.size(), 1, whole.size() - cut.size(), f);
  std::fclose(f);
  AdvanceFrame(m);
  EXPECT_TRUE(FrameDataIs(m, 3, 20000));
  AdvanceFrame(m);
  EXPECT_TRUE(FrameDataIs(m, 4, 20000));
  EXPECT_EQ(DecodeFrame(m), 0);
  CloseMovie(m);
}

TEST(OpenMovie, TrackRequestsSelectInRequestOrderAndReset) {
  // The fake sound is installed first, and FailNextSoundOpens below acts on it.
  test::InstallFakeSound();
  FixtureOptions o;
  // The tracks at positions 0, 1 and 2 carry identifiers 7, 0 and 5. selected_tracks records
  // positions, so asking for 5 and then 0 gives 2 and then 1.
  o.tracks = {{0x7000AC44, 7}, {0x7000AC44, 0}, {0x3000AC44, 5}};
  auto with_five = MakeMovie(o);
  o.tracks.pop_back();
  auto without_five = MakeMovie(o);
  const uint32_t five_then_zero[] = {5, 0};

  PresetTracks(2, five_then_zero);
  Movie* m = OpenImage(with_five, kKeepTrackRequest);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->selected_track_count, 2u);
  EXPECT_EQ(m->selected_tracks[0], 2u);
  EXPECT_EQ(m->selected_tracks[1], 1u);
  CloseMovie(m);

  PresetTracks(2, five_then_zero);
  // With no track 5, that identifier is passed over and only identifier 0, at position 1, is
  // selected.
  m = OpenImage(without_five, kKeepTrackRequest);
  ASSERT_EQ(m->selected_track_count, 1u);
  EXPECT_EQ(m->selected_tracks[0], 1u);
  CloseMovie(m);

  // Without the keep flag the request falls back to identifier 0.
  PresetTracks(2, five_then_zero);
  m = OpenImage(with_five);
  ASSERT_EQ(m->selected_track_count, 1u);
  EXPECT_EQ(m->selected_tracks[0], 1u);
  CloseMovie(m);

  // Every open resets the request, so a later keep sees identifier 0 only.
  m = OpenImage(with_five, kKeepTrackRequest);
  ASSERT_EQ(m->selected_track_count, 1u);
  EXPECT_EQ(m->selected_tracks[0], 1u);
  CloseMovie(m);

  // A track whose channel cannot be opened is dropped; the next takes its place.
  PresetTracks(2, five_then_zero);
  // One channel open fails: identifier 5's track is dropped and identifier 0's takes the only
  // slot, and sound stays on.
  test::FailNextSoundOpens(1);
  m = OpenImage(with_five, kKeepTrackRequest);
  ASSERT_EQ(m->selected_track_count, 1u);
  EXPECT_EQ(m->selected_tracks[0], 1u);
  EXPECT_EQ(m->sound_on, 1u);
  // A sound service exists while a movie plays sound and is gone after it closes.
  EXPECT_NE(SoundService(), nullptr);
  CloseMovie(m);
  EXPECT_EQ(SoundService(), nullptr);
}

TEST(OpenMovie, PresetsAreConsumedOnceAndOnlyWithTheirFlag) {
  FixtureOptions o;
  o.rate_numerator = 2997;
  o.rate_denominator = 100;
  o.frame_count = 40;
  auto bytes = MakeMovie(o);
  TempFile file(bytes);

  PresetFrameRate(0, 0);
  PresetReadAhead(10000);
  Movie* m = OpenMovie(file.path().c_str(), kQuiet);  // no flags: presets stay pending
  EXPECT_EQ(m->rate_numerator, 2997u);
  // With no read-ahead preset taken, the size is the one ReadAheadSizeFor derives from the reader
  // and the peak bytes per second.
  EXPECT_EQ(m->readahead_size, ReadAheadSizeFor(&m->reader, m->peak_second_bytes));
  CloseMovie(m);

  m = OpenMovie(file.path().c_str(), kQuiet | kUseFrameRate | kUseReadAhead);
  // The second open takes both presets. The rate in use is 0/0 while the file rate stays 2997/100,
  // so history_length is 30 and skip_threshold_ms 2000, and the read-ahead of 10000 is raised to
  // 16384.
  EXPECT_EQ(m->rate_numerator, 0u);
  EXPECT_EQ(m->rate_denominator, 0u);
  EXPECT_EQ(m->file_rate_numerator, 2997u);
  EXPECT_EQ(m->history_length, 30u);
  EXPECT_EQ(m->skip_threshold_ms, 2000u);
  EXPECT_EQ(m->readahead_size, 16384u);
  CloseMovie(m);

  m = OpenMovie(file.path().c_str(), kQuiet | kUseFrameRate | kUseReadAhead);
  // No presets are left for the third open: the file's rate is back, and the threshold scales to
  // 2000 * 100 / 2997 = 66 ms.
  EXPECT_EQ(m->rate_numerator, 2997u);
  EXPECT_EQ(m->skip_threshold_ms, 2000u * 100 / 2997);
  CloseMovie(m);
}

TEST(OpenMovie, AReadAheadOfNineTenthsPreloads) {
  FixtureOptions o;
  o.frame_count = 50;
  o.frame_bytes = 2000;
  auto bytes = MakeMovie(o);
  TempFile file(bytes);
  // Preload turns on when the read-ahead reaches nine tenths of the file size less 8 bytes. For a
  // size S, (S - 8) * 9 / 10 preloads, and 8192 less does not.
  uint32_t size_minus_8 = static_cast<uint32_t>(bytes.size() - 8);
  struct {
    uint32_t read_ahead;
    bool preload;
  } cases[] = {{size_minus_8 * 9 / 10 - 8192, false}, {size_minus_8 * 9 / 10, true}};
  for (auto c : cases) {
    PresetReadAhead(static_cast<int32_t>(c.read_ahead));
    Movie* m = OpenMovie(file.path().c_str(), kQuiet | kUseReadAhead);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ((m->flags & kPreload) != 0, c.preload) << c.read_ahead;
    // A preloaded movie holds the file's bytes in memory, so file_image is set.
    EXPECT_EQ(m->file_image != nullptr, c.preload);
    EXPECT_TRUE(FrameDataIs(m, 1, 2000));
    for (uint32_t n = 2; n <= 50; ++n) {
      AdvanceFrame(m);
      ASSERT_TRUE(FrameDataIs(m, n, 2000)) << n;
    }
    // Advancing past frame 50 wraps to frame 1, with the same bytes and no read error.
    AdvanceFrame(m);
    EXPECT_EQ(m->current_frame, 1u);
    EXPECT_TRUE(FrameDataIs(m, 1, 2000));
    EXPECT_EQ(m->read_error, 0u);
    CloseMovie(m);
  }
}

TEST(OpenMovie, FrameBuffersAliasOnlyWhenEveryFrameIsAKeyFrame) {
  FixtureOptions o;
  o.video_flags = kAlphaPlane;
  for (bool all_key : {true, false}) {
    o.all_key = all_key;
    auto bytes = MakeMovie(o);
    // kAlphaPlane is in both the video flags and the request, so alpha buffers are made.
    Movie* m = OpenImage(bytes, kAlphaPlane);
    ASSERT_NE(m, nullptr);
    // With only key frames, the two frame buffers are the same memory, and so are the two alpha
    // buffers; otherwise they differ.
    EXPECT_EQ(m->frame_buffers[0] == m->frame_buffers[1], all_key);
    ASSERT_NE(m->alpha_buffers[0], nullptr);
    EXPECT_EQ(m->alpha_buffers[0] == m->alpha_buffers[1], all_key);
    for (int i = 0; i < 2; ++i) {
      // Each frame buffer is 32-byte aligned and starts zeroed over its plane_width * plane_height
      // * 3 / 2 bytes.
      EXPECT_EQ(reinterpret_cast<uintptr_t>(m->frame_buffers[i]) % 32, 0u);
      uint32_t bytes_yuv = m->plane_width * m->plane_height * 3 / 2;
      for (uint32_t j = 0; j < bytes_yuv; ++j) ASSERT_EQ(m->frame_buffers[i][j], 0);
    }
    CloseMovie(m);
  }
}

TEST(OpenMovie, FlagsFromTheHeaderAndTheRequest) {
  struct {
    char revision;
    uint32_t video_flags, request;
    uint32_t expect_set, expect_clear;
    uint32_t width, height;
  } cases[] = {
      {'f', 0, 0, kOldBitstream | kChromaSwapFlag, 0, 64, 48},
      {'h', 0, 0, kOldBitstream, kChromaSwapFlag, 64, 48},
      {'i', kGrayscaleFlag, 0, kGrayscaleFlag, kOldBitstream, 64, 48},
      {'i', 0, kAlphaPlane, 0, kAlphaPlane, 64, 48},  // no alpha in the file
      {'i', 5u << 28, 0, 5u << 28, 0, 128, 96},           // the header's mode
      {'i', 5u << 28, 7u << 28, 0, 7u << 28, 64, 48},     // 7: no mode at all
      {'i', 5u << 28, 3u << 28, 3u << 28, 0, 128, 48},    // the request's mode wins
      {'i', 0, 1u << 28, 1u << 28, 0, 64, 96},
  };
  // Bits from 28 upward carry a mode. The 64 x 48 fixture is reported as 128 x 96 with mode 5, 128
  // x 48 with 3 and 64 x 96 with 1. A requested mode replaces the header's, and a request of 7
  // leaves no mode.
  for (auto c : cases) {
    FixtureOptions o;
    o.revision = c.revision;
    o.video_flags = c.video_flags;
    auto bytes = MakeMovie(o);
    Movie* m = OpenImage(bytes, c.request);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->flags & c.expect_set, c.expect_set) << c.revision << std::hex << c.video_flags;
    EXPECT_EQ(m->flags & c.expect_clear, 0u) << c.revision << std::hex << c.video_flags;
    EXPECT_EQ(m->width, c.width);
    EXPECT_EQ(m->height, c.height);
    CloseMovie(m);
  }
}

TEST(OpenMovie, OddSizesRoundThePlanes) {
  FixtureOptions o;
  o.width = 33;
  o.height = 17;
  auto bytes = MakeMovie(o);
  Movie* m = OpenImage(bytes);
  // 33 x 17 is rounded up: planes to 48 x 32 (multiples of 16), chroma to 24 x 16, and a change
  // map of 3 x 2 = 6 blocks, with a zero entry just past its end.
  EXPECT_EQ(m->chroma_width, 24u);
  EXPECT_EQ(m->plane_width, 48u);
  EXPECT_EQ(m->chroma_height, 16u);
  EXPECT_EQ(m->plane_height, 32u);
  EXPECT_EQ(m->map_columns, 3u);
  EXPECT_EQ(m->map_size, 6u);
  EXPECT_EQ(m->change_map[m->map_size], 0);
  // Three luma planes' worth equals two YUV frame buffers of 1.5 planes each, so memory_used
  // counts more than both buffers.
  EXPECT_GT(m->memory_used, m->plane_width * m->plane_height * 3u);
  CloseMovie(m);
}

}  // namespace
}  // namespace dova
