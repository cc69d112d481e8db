// Two movies decoded and converted at the same time on two threads give the
// same pictures as one after the other: the conversion keeps no state shared
// between movies (this program also runs under ThreadSanitizer).
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "core/frame_cycle.h"
#include "core/open_movie.h"
#include "core/surface_copy.h"
#include "support/movie_fixture.h"

namespace dova {
namespace {

struct Job {
  std::vector<uint8_t> image;
  uint32_t format;     // destination format code, with any conversion flags
  uint32_t request;    // scaling mode and grayscale of the movie
  uint32_t bytes_per_pixel;
};

Movie* Open(const Job& job) {
  MovieSource source;
  source.image = job.image.data();
  source.image_size = job.image.size();
  return OpenMovie(source, kSourceMemoryImage | kNeverSkip | job.request);
}

// Every frame's surface, in order. (Opening and closing stay on the test's
// thread: the open's one-shot settings are process-wide by design.)
std::vector<std::vector<uint8_t>> Play(Movie* m, const Job& job) {
  std::vector<std::vector<uint8_t>> frames;
  const ptrdiff_t pitch = ptrdiff_t{m->width} * job.bytes_per_pixel;
  std::vector<uint8_t> surface(size_t(pitch) * m->height);
  for (uint32_t n = 0; n < m->frame_count; ++n) {
    DecodeFrame(m);
    ConvertToSurface(m, surface.data(), pitch, m->height, 0, 0, job.format);
    frames.push_back(surface);
    AdvanceFrame(m);
  }
  return frames;
}

TEST(ConcurrentConversion, TwoMoviesOnTwoThreadsMatchOneAfterTheOther) {
  // Doubled height (line buffer and strategy timing) in 32-bit against a
  // 16-bit layout with the chroma order swapped.
  const Job jobs[2] = {{test::MakeSceneMovie("pan", 96, 64, 12), 3, 1u << kScaleModeShift, 4},
                       {test::MakeSceneMovie("shapes", 80, 48, 12), 10 | 0x10000, 0, 2}};
  std::vector<std::vector<uint8_t>> alone[2];
  for (int i = 0; i < 2; ++i) {
    Movie* m = Open(jobs[i]);
    ASSERT_NE(m, nullptr);
    alone[i] = Play(m, jobs[i]);
    CloseMovie(m);
  }
  ASSERT_EQ(alone[0].size(), 12u);
  ASSERT_EQ(alone[1].size(), 12u);
  EXPECT_NE(alone[0].front(), alone[0].back());  // the pictures move
  EXPECT_NE(alone[1].front(), alone[1].back());
  for (int round = 0; round < 3; ++round) {
    Movie* movies[2] = {Open(jobs[0]), Open(jobs[1])};
    ASSERT_NE(movies[0], nullptr);
    ASSERT_NE(movies[1], nullptr);
    std::vector<std::vector<uint8_t>> together[2];
    std::thread first([&] { together[0] = Play(movies[0], jobs[0]); });
    std::thread second([&] { together[1] = Play(movies[1], jobs[1]); });
    first.join();
    second.join();
    CloseMovie(movies[0]);
    CloseMovie(movies[1]);
    EXPECT_EQ(together[0], alone[0]) << "round " << round;
    EXPECT_EQ(together[1], alone[1]) << "round " << round;
  }
}

}  // namespace
}  // namespace dova
