// EncodeMovie as a library call: a movie that the core opens again, the
// planning pass reported through progress, and failures returned as text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/movie.h"
#include "core/open_movie.h"
#include "enc/encode_movie.h"

namespace dova {
namespace {

// Each test gets its own output path under gtest's temporary directory, named with the process id
// so that test processes running at once never share a file.
class EncodeMovieTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = ::testing::TempDir() + "dova-encode-movie-" + std::to_string(getpid()); }
  // Only the movie file is removed. For failure cases that wrote nothing, std::remove just returns
  // an error that is ignored.
  void TearDown() override { std::remove(Path().c_str()); }
  std::string Path() const { return dir_ + ".dov"; }
  // Every test starts from a generated scene of 48x32 pixels, limited to the given number of
  // frames and written to Path(), and then changes single fields.
  EncodeMovieOptions Scene(const char* name, uint32_t frames) const {
    EncodeMovieOptions options;
    options.scene = name;
    options.width = 48;
    options.height = 32;
    options.frame_limit = frames;
    options.output = Path();
    return options;
  }
  std::string dir_;
};

TEST_F(EncodeMovieTest, WritesAMovieTheCoreOpens) {
  // Twelve is not the default rate numerator, so finding it again in result.settings shows that
  // the result reports the settings that were actually used.
  EncodeMovieOptions options = Scene("mix", 7);
  options.settings.rate_numerator = 12;
  EncodeMovieResult result;
  // The error text is streamed only when the assertion fails, so a failed encode prints its
  // reason.
  ASSERT_TRUE(EncodeMovie(options, &result)) << result.error;
  EXPECT_EQ(result.stats.frames, 7u);
  EXPECT_EQ(result.width, 48u);
  EXPECT_EQ(result.settings.rate_numerator, 12u);
  // Reopening the file through the core checks what is on disk, not just the encoder's own count.
  Movie* movie = OpenMovie(Path().c_str(), 0);
  ASSERT_NE(movie, nullptr);
  EXPECT_EQ(movie->frame_count, 7u);
  // Closing is skipped only when the assertion above stops the test, and in that case there is
  // nothing to close.
  CloseMovie(movie);
}

// A long rate window codes the pictures twice: the planning pass, then the
// movie; progress sees every frame of both.
TEST_F(EncodeMovieTest, ProgressReportsBothPasses) {
  EncodeMovieOptions options = Scene("pan", 6);
  options.settings.bitrate = 100000;
  options.settings.rate_window = 2;
  std::vector<std::string> passes;
  // Each report is recorded as its pass label followed by the frame count so far. The planning
  // pass is labelled "pass 1: " and the movie's pass has an empty label.
  options.progress = [&](const EncodeProgress& p) { passes.push_back(p.pass + std::to_string(p.stats->frames)); };
  EncodeMovieResult result;
  ASSERT_TRUE(EncodeMovie(options, &result)) << result.error;
  // Six frames coded in two passes give twelve reports, one per frame per pass.
  ASSERT_EQ(passes.size(), 12u);
  // Entry 5 is the planning pass's last report, after all six frames. Entry 11 is the movie's last
  // report.
  EXPECT_EQ(passes[5], "pass 1: 6");
  EXPECT_EQ(passes[11], "6");
}

// Each case breaks one field of a working set of options and expects EncodeMovie to fail. Its
// error must begin with the given text.
TEST_F(EncodeMovieTest, FailuresComeBackAsText) {
  struct Case {
    const char* what;
    void (*change)(EncodeMovieOptions&);
    const char* error_start;
  } cases[] = {
      {"unknown scene", [](EncodeMovieOptions& o) { o.scene = "nope"; }, "unknown scene nope (scenes: "},
      {"output to stdout", [](EncodeMovieOptions& o) { o.output = "-"; }, "the output must be a file"},
      {"output is a sound file", [](EncodeMovieOptions& o) { o.sound.push_back({o.output, {}, false}); },
       "the output "},
      {"missing input", [](EncodeMovieOptions& o) { o.scene.clear(), o.input = "/nonexistent.y4m"; }, "cannot open /nonexistent.y4m"},
      {"missing sound", [](EncodeMovieOptions& o) { o.sound.push_back({"/nonexistent.wav", {}, false}); },
       "/nonexistent.wav: "},
      {"bad revision", [](EncodeMovieOptions& o) { o.settings.revision = 'z'; }, "these settings cannot be coded"},
      {"unwritable output", [](EncodeMovieOptions& o) { o.output = "/nonexistent/x.dov"; },
       "cannot write /nonexistent/x.dov: "},
  };
  // Fresh options for each case keep one case's change from leaking into the next.
  for (const Case& c : cases) {
    EncodeMovieOptions options = Scene("shapes", 2);
    c.change(options);
    EncodeMovieResult result;
    EXPECT_FALSE(EncodeMovie(options, &result)) << c.what;
    // rfind(prefix, 0) == 0 tests only the start of the error. Tails such as the list of scenes or
    // the system's reason can vary.
    EXPECT_EQ(result.error.rfind(c.error_start, 0), 0u) << c.what << ": " << result.error;
  }
}

}  // namespace
}  // namespace dova
