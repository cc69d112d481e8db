// dovaplay end to end in a real window under Xvfb: the picture on the screen
// equals the frame's own conversion, sound goes to SDL's disk device, keys
// typed with xdotool end the movie and the end card, the summary counts every
// frame, a packed movie plays the same way, full screen scales the picture
// between black bars, and a snapshot after a seek equals dovatool's picture
// of its frame.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/frame_cycle.h"
#include "core/open_movie.h"
#include "core/surface_copy.h"
#include "display/screen_compare.h"
#include "player/x11_host.h"

namespace dova {
namespace {

constexpr int kWidth = 160, kHeight = 120;
using Clock = std::chrono::steady_clock;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class PlayerWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = ::testing::TempDir() + "dova-player-x11-" + std::to_string(getpid());
    std::system(("rm -rf " + dir_ + " && mkdir -p " + dir_).c_str());
    // Half a second of a 440 Hz tone, 22050 Hz stereo.
    SF_INFO info{};
    info.samplerate = 22050;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open((dir_ + "/tone.wav").c_str(), SFM_WRITE, &info);
    std::vector<short> samples(22050);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<short>(8000 * std::sin(i / 2 * 0.1254));
    sf_write_short(f, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(f);
    std::string enc = std::string(DOVAENC) + " --quiet --generate shapes ";
    made_ = std::system((enc + "--size 160x120 --frames 1 --rate 10 " + dir_ + "/one.dov").c_str()) == 0 &&
            std::system((enc + "--size 96x64 --frames 10 --rate 20 --audio " + dir_ + "/tone.wav " + dir_ +
                         "/sound.dov").c_str()) == 0 &&
            std::system((enc + "--size 96x64 --frames 100 --rate 10 " + dir_ + "/long.dov").c_str()) == 0 &&
            std::system((enc + "--size 192x108 --frames 300 --rate 10 " + dir_ + "/wide.dov").c_str()) == 0 &&
            std::system((std::string(DOVATOOL) + " pack " + dir_ + "/one.dov " + dir_ + "/packed --switches /L" +
                         " --player " + DOVAPLAY).c_str()) == 0;
  }
  static void TearDownTestSuite() { std::system(("rm -rf " + dir_).c_str()); }

  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display: run under xvfb-run";
    ASSERT_TRUE(made_);
  }
  void TearDown() override {
    if (pid_ > 0) kill(pid_, SIGKILL), waitpid(pid_, nullptr, 0);
  }

  // Starts a command in the background, messages and sound to files.
  void Start(const std::string& command) {
    std::string full = "exec env DOVAPLAY_MESSAGES=stderr XDG_CONFIG_HOME=" + dir_ +
                       "/config SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + dir_ + "/sound.raw " + command + " 2>" +
                       dir_ + "/stderr.txt";
    started_ = Clock::now();
    pid_ = fork();
    if (pid_ == 0) {
      execl("/bin/sh", "sh", "-c", full.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  // Waits for the command; its exit code, or -1 after the time-out.
  int Wait(int seconds) {
    for (auto end = Clock::now() + std::chrono::seconds(seconds); Clock::now() < end;) {
      int status;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }
  double Elapsed() const { return std::chrono::duration<double>(Clock::now() - started_).count(); }
  static void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  // Types a key into the player's window the way a user does.
  static void Key(const char* key) {
    std::system(("id=$(xdotool search --sync --onlyvisible --name '^Dova Video Player$' | head -1) && "
                 "xdotool windowfocus --sync $id key " + std::string(key) + " 2>/dev/null").c_str());
  }
  std::string Messages() const { return ReadAll(dir_ + "/stderr.txt"); }

  // The one-frame movie as the screen shows it (format 3 at depth 24).
  std::vector<uint8_t> Reference() {
    Movie* m = OpenMovie((dir_ + "/one.dov").c_str(), 0);
    EXPECT_NE(m, nullptr);
    if (!m) return {};
    DecodeFrame(m);
    std::vector<uint8_t> surface(static_cast<size_t>(kWidth) * kHeight * 4);
    ConvertToSurface(m, surface.data(), kWidth * 4, kHeight, 0, 0, 3 | kFullCopyFlag | kNeverSkip);
    CloseMovie(m);
    return test::SurfaceToRgb(surface.data(), kWidth * 4, kWidth, kHeight, 3);
  }

  void ExpectScreenShowsTheFrame(const std::string& png) {
    std::vector<uint8_t> shot;
    for (int i = 0; i < 20 && shot.empty(); ++i) Sleep(100), shot = test::Screenshot(0, 0, kWidth, kHeight, png);
    ASSERT_FALSE(shot.empty());
    test::Difference d = test::Compare(shot, Reference());
    EXPECT_EQ(d.worst, 0) << "PSNR " << d.psnr << ", screenshot in " << png;
  }

  static std::string dir_;
  static bool made_;
  pid_t pid_ = -1;
  Clock::time_point started_;
};
std::string PlayerWindow::dir_;
bool PlayerWindow::made_ = false;

TEST_F(PlayerWindow, LoopingFrameOnScreenEqualsItsConversionAndEscEscQuits) {
  Start(std::string(DOVAPLAY) + " " + dir_ + "/one.dov /L /X0 /Y0 /S");
  Sleep(1000);
  ExpectScreenShowsTheFrame(dir_ + "/one.png");
  Key("Escape");
  Sleep(500);
  Key("Escape");
  EXPECT_EQ(Wait(10), 0) << Messages();
  EXPECT_LT(Elapsed(), 3.5) << "the second Esc ends the end card at once";
  EXPECT_NE(Messages().find("Dova Playback Summary\nVideo: 160 x 120 at 10.0 frames/sec\nTotal frames: 1\n"),
            std::string::npos)
      << Messages();
}

TEST_F(PlayerWindow, PackedMoviePlaysTheSameWay) {
  Start(dir_ + "/packed /X0 /Y0");
  Sleep(1000);
  ExpectScreenShowsTheFrame(dir_ + "/packed.png");
  Key("Escape");
  Sleep(300);
  Key("Escape");
  EXPECT_EQ(Wait(10), 0) << Messages();
}

TEST_F(PlayerWindow, SoundPlaysAndTheSummaryCountsEveryFrame) {
  Start(std::string(DOVAPLAY) + " " + dir_ + "/sound.dov /S");
  EXPECT_EQ(Wait(20), 0) << Messages();
  EXPECT_NE(Messages().find("Total frames played: 10\n"), std::string::npos) << Messages();
  std::string pcm = ReadAll(dir_ + "/sound.raw");
  ASSERT_GT(pcm.size(), 4000u) << Messages();
  int loud = 0;
  for (size_t i = 0; i + 1 < pcm.size(); i += 2) loud += std::abs(static_cast<int16_t>((pcm[i] & 0xFF) | pcm[i + 1] << 8)) > 2000;
  EXPECT_GT(loud, 1000) << "the tone reached the sound device";
}

TEST_F(PlayerWindow, DotSkipsAMovieAndTheSummaryTellsHowFarItGot) {
  Start(std::string(DOVAPLAY) + " " + dir_ + "/long.dov /S");
  Sleep(1500);
  Key("period");
  EXPECT_EQ(Wait(15), 0) << Messages();
  EXPECT_LT(Elapsed(), 7.0) << "ten seconds of movie skipped after about one";
  size_t at = Messages().find("Total frames played: ");
  ASSERT_NE(at, std::string::npos) << Messages();
  int played = std::atoi(Messages().c_str() + at + 21);
  EXPECT_GE(played, 5);
  EXPECT_LT(played, 60);
}

TEST_F(PlayerWindow, PlaysInsideAnotherProgramsWindow) {
  uint64_t host = test::CreateHostWindow(400, 300);
  ASSERT_NE(host, 0u);
  Start(std::string(DOVAPLAY) + " " + dir_ + "/one.dov /L /X0 /Y0 /#" + std::to_string(host));
  std::vector<std::string> names;
  for (int i = 0; i < 50 && names.empty(); ++i) Sleep(100), names = test::ChildWindowNames(host);
  EXPECT_EQ(names, std::vector<std::string>{"Dova Video Player"});
  Key("f");  // inside another window there is no full screen
  ExpectScreenShowsTheFrame(dir_ + "/embedded.png");
  Key("Escape");
  Sleep(300);
  Key("Escape");
  EXPECT_EQ(Wait(10), 0) << Messages();
  test::DestroyHostWindow(host);
}

TEST_F(PlayerWindow, AParentThatIsNoWindowIsReportedAndIgnored) {
  Start(std::string(DOVAPLAY) + " " + dir_ + "/one.dov /#12345 /X0 /Y0");
  EXPECT_EQ(Wait(15), 0) << Messages();
  EXPECT_NE(Messages().find("cannot play inside window 12345"), std::string::npos) << Messages();
}

// Rows of a screenshot: how many of a row's pixels are not black.
int LitInRow(const std::vector<uint8_t>& rgb, int width, int row) {
  int lit = 0;
  for (int x = 0; x < width; ++x) {
    const uint8_t* p = &rgb[(static_cast<size_t>(row) * width + x) * 3];
    lit += p[0] > 8 || p[1] > 8 || p[2] > 8;
  }
  return lit;
}

TEST_F(PlayerWindow, FullScreenShowsBlackBarsAndASnapshotEqualsDovatoolsFrame) {
  Start(std::string(DOVAPLAY) + " " + dir_ + "/wide.dov /X0 /Y0 /L");
  Sleep(1000);
  Key("Right");  // 5 s on: past frame 60 at 10 frames per second
  Key("f");
  Sleep(800);
  // 192 x 108 on 1024 x 768: 1024 x 576 from row 96, black above and below
  // (the seek's on-screen line covers the picture's last rows).
  std::vector<uint8_t> shot = test::Screenshot(0, 0, 1024, 768, dir_ + "/full.png");
  ASSERT_EQ(shot.size(), 1024u * 768 * 3) << Messages();
  for (int row : {0, 90, 676, 767}) EXPECT_EQ(LitInRow(shot, 1024, row), 0) << "row " << row << ", see " << dir_;
  for (int row : {100, 384, 600}) EXPECT_GT(LitInRow(shot, 1024, row), 1000) << "row " << row << ", see " << dir_;

  Key("s");
  std::string snapshot;
  for (int i = 0; i < 50 && snapshot.empty(); ++i) {
    Sleep(100);
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
      if (entry.path().filename().string().starts_with("wide-")) snapshot = entry.path().string();
  }
  ASSERT_FALSE(snapshot.empty()) << Messages();
  // The on-screen line says so at the foot of the picture, in yellow.
  Sleep(200);
  shot = test::Screenshot(0, 0, 1024, 768, dir_ + "/saved.png");
  ASSERT_EQ(shot.size(), 1024u * 768 * 3);
  int yellow = 0;
  for (int y = 640; y < 672; ++y)
    for (int x = 0; x < 1024; ++x) {
      const uint8_t* p = &shot[(static_cast<size_t>(y) * 1024 + x) * 3];
      yellow += p[0] > 200 && p[1] > 200 && p[2] < 80;
    }
  EXPECT_GT(yellow, 100) << "see " << dir_ << "/saved.png";
  EXPECT_NE(Messages().find("Saved " + std::filesystem::path(snapshot).filename().string()), std::string::npos)
      << Messages();

  Key("Escape");
  Sleep(500);
  shot = test::Screenshot(0, 0, 1024, 768, dir_ + "/left.png");
  ASSERT_EQ(shot.size(), 1024u * 768 * 3);
  EXPECT_GT(LitInRow(shot, 1024, 50), 150) << "back in its window";
  EXPECT_EQ(LitInRow(shot, 1024, 384), 0) << "back in its window";
  // A double click goes full screen too.
  std::system("id=$(xdotool search --onlyvisible --name '^Dova Video Player$' | head -1) && "
              "xdotool mousemove --window $id 20 20 click --repeat 2 --delay 80 1");
  Sleep(800);
  shot = test::Screenshot(0, 0, 1024, 768, dir_ + "/clicked.png");
  ASSERT_EQ(shot.size(), 1024u * 768 * 3);
  EXPECT_GT(LitInRow(shot, 1024, 384), 1000) << "see " << dir_ << "/clicked.png";
  Key("Escape");
  Sleep(500);
  Key("Escape");
  Sleep(300);
  Key("Escape");
  EXPECT_EQ(Wait(10), 0) << Messages();

  // The snapshot is dovatool's picture of that frame, byte for byte (after
  // the seek, decoded on from a key frame; dovatool decodes every frame).
  std::string frame = snapshot.substr(snapshot.size() - 10, 6);
  EXPECT_GE(std::atoi(frame.c_str()), 60) << "the seek went 5 s on";
  ASSERT_EQ(std::system((std::string(DOVATOOL) + " png " + dir_ + "/wide.dov " + dir_ + "/frames").c_str()), 0);
  EXPECT_EQ(ReadAll(snapshot), ReadAll(dir_ + "/frames/" + frame + ".png")) << snapshot;
}

}  // namespace
}  // namespace dova
