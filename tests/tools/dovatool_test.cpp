/*
 * Runs the dovatool program named by DOVATOOL on fixture movies and checks what it prints and its
 * exit codes. Each test builds a movie with MakeMovie, holds it in a TempFile and passes that
 * file's path on the command line. info must print the header fields. A bad or missing file must
 * give a fixed message, and an unknown command exit code 2. audio and verify must decode the
 * fixture's sound track.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/movie_fixture.h"
#include "support/run_command.h"

namespace dova {
namespace {

using Result = test::CommandResult;

// The trailing 2>&1 puts error messages into r.out with standard output, so the tests below can
// match error texts in out.
Result RunTool(const std::string& arguments) {
  return test::RunCommandLine(std::string(DOVATOOL) + " " + arguments + " 2>&1");
}

TEST(Dovatool, InfoPrintsTheHeaderFigures) {
  test::FixtureOptions o;
  o.frame_count = 7;
  o.tracks = {{0x7000AC44, 3}};
  o.rate_numerator = 2997;
  o.rate_denominator = 100;
  test::TempFile file(test::MakeMovie(o));
  Result r = RunTool("info " + file.path());
  EXPECT_EQ(r.status, 0) << r.out;
  // Each line is searched for on its own, newline included, so the order of the fields is not
  // checked but each value must end its line; width, height and max_decoded are not set in o, so
  // they are whatever MakeMovie writes by default.
  for (const char* line : {"revision: i\n", "frames: 7\n", "width: 64\n", "height: 48\n", "rate: 2997/100\n",
                           "video_flags: 0x00000000\n", "key_frames: 1\n", "tracks: 1\n", "track.0.id: 3\n",
                           "track.0.format: 0x7000ac44\n", "track.0.max_decoded: 400\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
}

TEST(Dovatool, ABadMovieGivesTheTextAndExitCodeOne) {
  test::TempFile file(std::vector<uint8_t>{'R', 'I', 'F', 'F', 0, 0, 0, 0});
  Result r = RunTool("info " + file.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Not a Dova file.\n");
  // A file that cannot be opened gets a different text from one that opens but is not a movie;
  // only the text is checked here.
  EXPECT_EQ(RunTool("info /nonexistent.dov").out, "Error opening file.\n");
  EXPECT_EQ(RunTool("nosuchcommand").status, 2);
}

TEST(Dovatool, AudioAndVerifyDecodeTheSoundTrack) {
  test::FixtureOptions o;
  o.frame_count = 30;
  o.with_sound = true;
  test::TempFile file(test::MakeMovie(o));
  std::string wav = file.path() + ".wav";
  Result r = RunTool("audio " + file.path() + " " + wav);
  EXPECT_EQ(r.status, 0) << r.out;
  FILE* f = std::fopen(wav.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::fseek(f, 0, SEEK_END);
  long size = std::ftell(f);
  std::fclose(f);
  std::remove(wav.c_str());
  // 44 header bytes plus 22050 frames of 4 bytes (two 16-bit channels) gives 88244, with 8820
  // bytes either way allowed.
  EXPECT_NEAR(size, 44 + 22050 * 4, 22050 * 4 / 10);  // one second of 22050 Hz stereo
  // The fixture's video data is not a valid picture: verify reports each frame.
  Result v = RunTool("verify " + file.path());
  EXPECT_EQ(v.status, 1);
  EXPECT_NE(v.out.find("frame 1: damaged video\n"), std::string::npos) << v.out;
  // Only the picture data is damaged, so no audio packet may be reported.
  EXPECT_EQ(v.out.find("damaged audio"), std::string::npos) << v.out;
  EXPECT_NE(v.out.find("track.0: "), std::string::npos);
  EXPECT_EQ(RunTool("audio " + file.path() + " " + wav + " --track 9").status, 1);
}

}  // namespace
}  // namespace dova
