// The tools end to end: dovaenc makes a movie with sound, dovatool reads it
// back in every form.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "support/run_command.h"

namespace dova {
namespace {

int RunCommand(const std::string& command) {
  int status = std::system((command + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

long FileSize(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return -1;
  std::fseek(f, 0, SEEK_END);
  long size = std::ftell(f);
  std::fclose(f);
  return size;
}

class Pipeline : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // ctest runs every case in a process of its own, in parallel: one folder each.
    dir_ = new std::string(::testing::TempDir() + "dova-pipeline-" + std::to_string(getpid()));
    std::system(("mkdir -p " + *dir_).c_str());
    // One second of a 22050 Hz mono tone.
    SF_INFO info{};
    info.samplerate = 22050;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open((*dir_ + "/tone.wav").c_str(), SFM_WRITE, &info);
    std::vector<short> samples(22050);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<short>(6000 * std::sin(i * 0.1));
    sf_write_short(f, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(f);
    ASSERT_EQ(RunCommand(std::string(DOVAENC) + " --quiet --generate shapes --size 50x34 --frames 6 --rate 6 --audio " +
                  *dir_ + "/tone.wav:id=7 " + Movie()),
              0);
  }
  static void TearDownTestSuite() {
    std::system(("rm -rf " + *dir_).c_str());
    delete dir_;
  }
  static std::string Movie() { return *dir_ + "/movie.dov"; }
  static std::string Tool(const std::string& arguments) { return std::string(DOVATOOL) + " " + arguments; }
  static std::string* dir_;
};
std::string* Pipeline::dir_ = nullptr;

// Reads what a command prints on standard output; sets *status to its exit code.
std::string Output(const std::string& command, int* status) {
  test::CommandResult r = test::RunCommandLine(command);
  *status = r.status;
  return r.out;
}

TEST_F(Pipeline, VerifyFindsNoDamageAndEveryTierAgrees) {
  int vector_status = -1;
  std::string vector = Output(Tool("verify " + Movie()), &vector_status);
  EXPECT_EQ(vector_status, 0);
  EXPECT_NE(vector.find("track.0: "), std::string::npos) << vector;
  for (const char* option : {"--no-simd", "--cpu-mask 0", "--cpu-mask 1", "--cpu-mask 0x5"}) {
    int status = -1;
    EXPECT_EQ(Output(Tool("verify " + Movie() + " " + option), &status), vector) << option;
    EXPECT_EQ(status, 0) << option;
  }
  for (const char* bad : {"--cpu-mask", "--cpu-mask x", "--cpu-mask -1", "--cpu-mask 0x100000000"})
    EXPECT_EQ(RunCommand(Tool("verify " + Movie() + " " + bad + " 2>/dev/null")), 2) << bad;
}

TEST_F(Pipeline, AudioGivesTheTrackForTheLengthOfThePicture) {
  std::string wav = *dir_ + "/out.wav";
  ASSERT_EQ(RunCommand(Tool("audio " + Movie() + " " + wav + " --track 7")), 0);
  EXPECT_EQ(FileSize(wav), 44 + 22050 * 2);  // six frames at 6 per second: one second
}

TEST_F(Pipeline, FramesWritesY4mAtTheCodedSize) {
  std::string y4m = *dir_ + "/out.y4m";
  ASSERT_EQ(RunCommand(Tool("frames " + Movie() + " " + y4m + " --first 2 --count 3")), 0);
  std::string header = "YUV4MPEG2 W50 H34 F6:1 Ip A1:1 C420jpeg\n";
  EXPECT_EQ(FileSize(y4m), static_cast<long>(header.size() + 3 * (6 + 50 * 34 + 2 * 25 * 17)));
}

// A rate over a window longer than a second reads a Y4M input twice (a first
// pass plans the qualities): the second reading must give the same frames.
TEST_F(Pipeline, TwoPassRateReadsAY4mInputAgain) {
  std::string y4m = *dir_ + "/all.y4m", again = *dir_ + "/again.dov";
  ASSERT_EQ(RunCommand(Tool("frames " + Movie() + " " + y4m)), 0);
  int status = -1;
  std::string out = Output(std::string(DOVAENC) + " --quiet --bitrate 40k --rate-window 2.5 " + y4m + " " + again, &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(out.find("6 frames 50x34"), std::string::npos) << out;
  EXPECT_EQ(RunCommand(Tool("verify " + again)), 0);
}

// The summary tells the truth about the rate: a rate no coding reaches is
// reported with the fullest window; a reachable one holds every second.
TEST_F(Pipeline, BitrateSummarySaysWhetherEveryWindowHeld) {
  std::string movie = *dir_ + "/rate.dov";
  for (const char* rate : {"1k", "400k"}) {
    int status = -1;
    std::string out = Output(std::string(DOVAENC) + " --quiet --generate pan --size 160x120 --frames 20 --bitrate " +
                                 rate + " " + movie,
                             &status);
    EXPECT_EQ(status, 0) << rate;
    const bool noted = out.find("windows of 1 s are over the bit rate, the fullest by") != std::string::npos;
    EXPECT_EQ(noted, std::string(rate) == "1k") << rate << ": " << out;
    EXPECT_NE(out.find("codings per frame"), std::string::npos) << out;
    EXPECT_EQ(RunCommand(Tool("verify " + movie)), 0) << rate;
  }
}

// Under a bit rate the movie's last frames use the room their windows
// leave, and a movie shorter than a window keeps to its share of it: the
// summary's rate comes close to the one asked for, without a window over.
TEST_F(Pipeline, BitrateIsReachedUpToTheMovieEnd) {
  std::string movie = *dir_ + "/end.dov";
  struct Case {
    int frames;  // at 30 frames per second
    double kbit;
  } cases[] = {{20, 100}, {45, 100}, {45, 400}};
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.frames) + " frames at " + std::to_string(int(c.kbit)) + "k";
    int status = -1;
    std::string out = Output(std::string(DOVAENC) + " --quiet --generate pan --size 160x120 --frames " +
                                 std::to_string(c.frames) + " --bitrate " + std::to_string(int(c.kbit)) + "k " + movie,
                             &status);
    ASSERT_EQ(status, 0) << what;
    EXPECT_EQ(out.find("note:"), std::string::npos) << what << ": " << out;
    double reached = 0;
    ASSERT_EQ(std::sscanf(out.substr(out.find("bitrate: ")).c_str(), "bitrate: %lf", &reached), 1) << out;
    EXPECT_GE(reached, 0.95 * c.kbit) << what;
    if (c.frames < 30) {
      EXPECT_LE(reached, c.kbit) << what;
    }
    EXPECT_EQ(RunCommand(Tool("verify " + movie)), 0) << what;
  }
}

TEST_F(Pipeline, SurfaceWritesEveryFormatAtTheDisplaySize) {
  struct {
    int code;
    long frame_bytes;
  } cases[] = {{1, 50 * 34 * 3}, {3, 50 * 34 * 4}, {6, 50 * 34 * 4}, {7, 50 * 34 * 2}, {10, 50 * 34 * 2},
               {12, 50 * 34 * 2}, {13, 50 * 34 * 2}, {14, 50 * 34 * 2}, {15, 50 * 34 + 2 * 25 * 17}};
  for (auto c : cases) {
    std::string raw = *dir_ + "/out.raw";
    ASSERT_EQ(RunCommand(Tool("surface " + Movie() + " " + raw + " --format " + std::to_string(c.code))), 0) << c.code;
    EXPECT_EQ(FileSize(raw), 6 * c.frame_bytes) << c.code;
  }
  // Scaling mode 4 doubles both sizes.
  std::string raw = *dir_ + "/out.raw";
  ASSERT_EQ(RunCommand(Tool("surface " + Movie() + " " + raw + " --format 3 --scale-mode 4 --changed --no-simd")), 0);
  EXPECT_EQ(FileSize(raw), 6 * 100 * 68 * 4);
}

TEST_F(Pipeline, PngWritesOneFilePerFrame) {
  std::string out = *dir_ + "/png";
  std::system(("mkdir -p " + out).c_str());
  ASSERT_EQ(RunCommand(Tool("png " + Movie() + " " + out + " --format 10 --gray")), 0);
  for (int n = 1; n <= 6; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "/%06d.png", n);
    EXPECT_GT(FileSize(out + name), 0) << name;
  }
  EXPECT_EQ(FileSize(out + "/000007.png"), -1);
}

TEST_F(Pipeline, HeadlessPlayPrintsTheSummary) {
  int status = -1;
  std::string out = Output(Tool("play --headless " + Movie() + " /F") + " 2>&1", &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(out.find("Total frames played: 6\nFrame rate played: As fast as possible\n"), std::string::npos) << out;
}

TEST_F(Pipeline, BadInputsFailWithAMessage) {
  EXPECT_EQ(RunCommand(std::string(DOVAENC) + " /nonexistent.y4m " + *dir_ + "/x.dov"), 1);
  EXPECT_EQ(RunCommand(std::string(DOVAENC) + " --generate shapes --audio /nonexistent.wav " + *dir_ + "/x.dov"), 1);
  EXPECT_EQ(RunCommand(std::string(DOVAENC) + " --generate shapes --bitrate 100k --rate-window 0 " + *dir_ + "/x.dov"), 1);
  EXPECT_EQ(RunCommand(Tool("surface " + Movie() + " " + *dir_ + "/x.raw --format 16")), 2);
}

}  // namespace
}  // namespace dova
