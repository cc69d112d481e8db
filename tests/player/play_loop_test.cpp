/*
 * Runs whole playbacks through RunPlayer on the headless window system under a ManualClock, with
 * generated movie files and a scripted message queue, and checks what the user would see and hear.
 * The PlayLoop fixture records each frame the player reports through frame_shown: the movie's
 * size, frame number, flags, whether it is the end card, and the time. A test posts messages from
 * on_frame_ as frames appear, or answers message polls through script_ as the clock moves. Output
 * goes to a memory surface, whose log tells what was drawn, or to the display layer's buffers. In
 * both cases the newest buffer and window are kept in globals. Smaller tests cover the pure
 * helpers for position text, volume, snapshot names and fitting a picture inside a rectangle.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "display/display_buffer.h"
#include "format/container_layout.h"
#include "platform/clock.h"
#include "platform/timer.h"
#include "platform/ui.h"
#include "platform/window.h"
#include "player/end_card.h"
#include "player/on_screen_line.h"
#include "player/options.h"
#include "player/placement.h"
#include "player/player.h"
#include "player/snapshot.h"
#include "player/statistics_band.h"
#include "player/volume.h"
#include "support/fake_sound.h"
#include "support/memory_output.h"
#include "support/movie_fixture.h"
#include "support/run_command.h"

namespace dova {
namespace {

// The memory surface, with the newest buffer and window kept for the test.
OutputBuffer* g_buffer = nullptr;
// Both are replaced on every open, so after a movie change or a switch to full screen they refer
// to the newest buffer and window.
Window* g_window = nullptr;
// Takes the place of the memory output's open, so each buffer the player opens is also kept for
// MemoryOutputLog.
OutputBuffer* OpenAndKeep(Window* window, uint32_t width, uint32_t height, uint32_t options) {
  g_window = window;
  return g_buffer = MemoryOutput().open(window, width, height, options);
}

// The display layer's buffers on the headless window system, the newest kept.
OutputBuffer* OpenDisplayAndKeep(Window* window, uint32_t width, uint32_t height, uint32_t options) {
  g_window = window;
  return g_buffer = DisplayOutput().open(window, width, height, options);
}
// The cast holds only for buffers made by OpenDisplayAndKeep, so only tests that install that hook
// call this.
const DisplayBuffer& ShownBuffer() { return *reinterpret_cast<const DisplayBuffer*>(g_buffer); }

// One frame shown, as the test sees it.
struct Shown {
  // frame_count tells the movies apart in the tests; frame is the movie's current_frame at the
  // time of the report.
  uint32_t frame_count, frame, width, height, flags;
  bool end_card;
  // TimerRead when the player reported the frame.
  uint32_t time;
};

// Plays movies through the player on the headless window system under a
// manual clock; the script answers every message poll.
class PlayLoop : public ::testing::Test {
 protected:
  // The headless system and the manual clock are installed before anything opens a window or reads
  // the time.
  void SetUp() override {
    g_buffer = nullptr;
    g_window = nullptr;
    SelectWindowSystem(WindowSystem::kHeadless);
    InstallClock(&clock_);
    // The first TimerRead sets the starting count, and 1000 ms then pass, so no recorded time is
    // 0; tests use 0 to mean that a time is not set yet.
    TimerRead();
    clock_.Advance(1000);
    // The memory output with its open replaced; a test may swap in DisplayOutput before calling
    // Play.
    output_ = MemoryOutput();
    output_.open = OpenAndKeep;
    services_.output = &output_;
    services_.end_card = kEndCardMovie;
    services_.end_card_size = kEndCardMovieSize;
    services_.site_root = "https://site";
    services_.reminder.open_address = [this](const std::string& a) { opened_.push_back(a); };
    // Every movie frame and every end-card frame comes through here; the test hook runs after the
    // record is added, so it sees its own frame in shown_.
    services_.frame_shown = [this](const Movie& m, bool card) {
      shown_.push_back({m.frame_count, m.current_frame, m.width, m.height, m.flags, card, TimerRead()});
      if (on_frame_) on_frame_(shown_.back());
    };
    // Called on each poll of the message queue; returning true hands the message in *m to the
    // player.
    SetUiScript([this](UiMessage* m) {
      // A run that never ends on its own is ended here.
      if (TimerRead() > 120000) {
        *m = {UiMessageKind::kDestroy};
        return true;
      }
      // Without a script, or when the script declines, the poll finds nothing and the player
      // carries on.
      return script_ && script_(m);
    });
  }
  // Undoes SetUp, and drops queued messages so that none reach the next test.
  void TearDown() override {
    SetUiScript(nullptr);
    DropUiMessages();
    InstallClock(nullptr);
    SelectWindowSystem(WindowSystem::kAuto);
  }

  // The file name carries its index, so several movies in one test never collide; the TempFile
  // objects last as long as the fixture.
  std::string MakeFile(uint32_t frames, uint32_t width = 64, uint32_t height = 48, bool sound = false) {
    test::FixtureOptions o;
    o.with_sound = sound;
    o.frame_count = frames;
    o.width = width;
    o.height = height;
    files_.push_back(
        std::make_unique<test::TempFile>(test::MakeMovie(o), "m" + std::to_string(files_.size()) + ".dov"));
    return files_.back()->path();
  }

  // A scene movie, for the tests that look at the picture's pixels or compare snapshots.
  std::string MakeSceneFile(uint32_t frames) {
    files_.push_back(std::make_unique<test::TempFile>(test::MakeSceneMovie("pan", 64, 48, frames),
                                                      "scene" + std::to_string(files_.size()) + ".dov"));
    return files_.back()->path();
  }

  // Only the command line and a 1024 x 768 screen are given, so no resource text, quick-play or
  // probe takes part; the result is the player's exit code.
  int Play(const std::string& line) {
    OptionSources s;
    s.command_line = line;
    s.screen_width = 1024;
    s.screen_height = 768;
    std::string names;
    EXPECT_TRUE(ReadOptions(s, &options_, &names)) << line;
    return RunPlayer(options_, names, services_);
  }

  // c carries the character or key code and is 0 for messages without one.
  static void Post(UiMessageKind kind, uint32_t c = 0) { PostUiMessage({kind, c}); }
  // Frame numbers of one movie in the order shown, end card left out; movies are told apart only
  // by frame count, so each test gives its movies different counts.
  std::vector<uint32_t> FramesOf(uint32_t frame_count) const {
    std::vector<uint32_t> f;
    for (const Shown& s : shown_)
      if (!s.end_card && s.frame_count == frame_count) f.push_back(s.frame);
    return f;
  }
  // Counts the end-card frames reported.
  int CardFrames() const {
    int n = 0;
    for (const Shown& s : shown_) n += s.end_card;
    return n;
  }

  ManualClock clock_;
  VideoOutputOps output_;
  PlayerServices services_;
  PlayerOptions options_;
  std::vector<std::unique_ptr<test::TempFile>> files_;
  std::vector<Shown> shown_;
  std::vector<std::string> opened_;
  std::function<void(const Shown&)> on_frame_;
  std::function<bool(UiMessage*)> script_;
};

TEST_F(PlayLoop, LoopCountShowsTheLastFrameThatOftenThenTheEndCard) {
  std::string m = MakeFile(4);
  ASSERT_EQ(Play(m + " /L3"), 0);
  std::vector<uint32_t> frames = FramesOf(4);
  // /L3 runs the 4 frames three times before the card.
  EXPECT_EQ(frames, (std::vector<uint32_t>{1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4}));
  ASSERT_GE(CardFrames(), 1);
  EXPECT_TRUE(shown_.back().end_card);
  // The end card has its own size, 224 x 252, whatever the movie's size.
  EXPECT_EQ(shown_.back().width, 224u);
  EXPECT_EQ(shown_.back().height, 252u);
  // The card stays for 2250 ms.
  uint32_t card_start = 0;
  for (const Shown& s : shown_)
    if (s.end_card && !card_start) card_start = s.time;
  EXPECT_GE(TimerRead() - card_start, 2250u);
  EXPECT_LT(TimerRead() - card_start, 2400u);
}

TEST_F(PlayLoop, TwoMoviesWithLoopCountPlayTheListTwice) {
  std::string a = MakeFile(3), b = MakeFile(2);
  ASSERT_EQ(Play(a + " " + b + " /L2"), 0);
  std::vector<uint32_t> order;
  for (const Shown& s : shown_)
    if (!s.end_card && (order.empty() || order.back() != s.frame_count || s.frame == 1)) order.push_back(s.frame_count);
  EXPECT_EQ(order, (std::vector<uint32_t>{3, 2, 3, 2}));
  EXPECT_EQ(FramesOf(3), (std::vector<uint32_t>{1, 2, 3, 1, 2, 3}));
}

TEST_F(PlayLoop, DotSkipsToTheNextMovieButNotOnTheEndCard) {
  std::string a = MakeFile(30), b = MakeFile(2);
  on_frame_ = [](const Shown& s) {
    // '.' on frame 2 of the long movie skips to the next one; on the end card it must not cut the
    // card's 2250 ms short.
    if ((s.frame_count == 30 && s.frame == 2) || s.end_card) Post(UiMessageKind::kCharacter, '.');
  };
  ASSERT_EQ(Play(a + " , " + b), 0);
  EXPECT_EQ(FramesOf(30), (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(FramesOf(2), (std::vector<uint32_t>{1, 2}));
  uint32_t card_start = 0;
  for (const Shown& s : shown_)
    if (s.end_card && !card_start) card_start = s.time;
  EXPECT_GE(TimerRead() - card_start, 2250u);
}

TEST_F(PlayLoop, EscShowsTheEndCardAndEscOnItQuitsAtOnce) {
  std::string a = MakeFile(30), b = MakeFile(5);
  on_frame_ = [](const Shown& s) {
    // Esc on frame 3 goes straight to the end card, skipping the second movie even with /L, and
    // Esc on the card ends the run.
    if (s.frame == 3 || s.end_card) Post(UiMessageKind::kCharacter, 27);
  };
  ASSERT_EQ(Play(a + " " + b + " /L"), 0);
  EXPECT_EQ(FramesOf(30), (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_TRUE(FramesOf(5).empty());
  EXPECT_EQ(CardFrames(), 1);
  // The run ended within 50 ms of the card, far short of its 2250 ms.
  EXPECT_LT(TimerRead() - shown_.back().time, 50u);
}

TEST_F(PlayLoop, DisabledKeysDoNothing) {
  std::string a = MakeFile(6);
  on_frame_ = [](const Shown& s) {
    if (s.frame == 2 && !s.end_card)
      for (uint32_t key : {27u, uint32_t{'.'}, uint32_t{' '}}) Post(UiMessageKind::kCharacter, key);
  };
  ASSERT_EQ(Play(a + " /U7"), 0);
  EXPECT_EQ(FramesOf(6), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
  // Six frames at 30 per second: no pause came in between.
  EXPECT_LT(shown_[5].time - shown_[0].time, 200u);
}

TEST_F(PlayLoop, FocusLossPausesUnlessToldNotToAndRegainingKeepsTheUsersPause) {
  std::string a = MakeFile(90);
  // Frame 3: the user pauses; frame 3 + 1 s: focus lost; + 2 s: regained
  // (still paused by the user); + 3 s: the user resumes; frame 10: Esc.
  uint32_t t3 = 0;
  int step = 0;
  on_frame_ = [&](const Shown& s) {
    if (s.frame == 3 && !t3) t3 = s.time, Post(UiMessageKind::kCharacter, ' ');
    if (s.frame == 10) Post(UiMessageKind::kCharacter, 27);
  };
  script_ = [&](UiMessage* m) {
    if (!t3) return false;
    uint32_t now = TimerRead();
    // Each step fires once, on the first poll at or after its time; step keeps the three in order.
    if (step == 0 && now >= t3 + 1000) return ++step, *m = {UiMessageKind::kKillFocus}, true;
    if (step == 1 && now >= t3 + 2000) return ++step, *m = {UiMessageKind::kSetFocus}, true;
    if (step == 2 && now >= t3 + 3000) return ++step, *m = {UiMessageKind::kCharacter, ' '}, true;
    return false;
  };
  ASSERT_EQ(Play(a), 0);
  ASSERT_EQ(FramesOf(90).size(), 10u);
  EXPECT_GE(shown_[3].time, t3 + 3000);  // frame 4 only after the user's resume

  // Without the user's pause: focus loss stops frames, regaining resumes them.
  shown_.clear();
  t3 = 0;
  step = 0;
  on_frame_ = [&](const Shown& s) {
    if (s.frame == 3 && !t3) t3 = s.time;
    if (s.frame == 10) Post(UiMessageKind::kCharacter, 27);
  };
  script_ = [&](UiMessage* m) {
    if (!t3) return false;
    uint32_t now = TimerRead();
    // Here focus goes at the first poll after frame 3, with no pause by the user.
    if (step == 0) return ++step, *m = {UiMessageKind::kKillFocus}, true;
    if (step == 1 && now >= t3 + 1000) return ++step, *m = {UiMessageKind::kSetFocus}, true;
    return false;
  };
  ASSERT_EQ(Play(a), 0);
  // Frame 4 waits until focus returns 1 s later.
  EXPECT_GE(shown_[3].time, t3 + 1000);

  // With /J the focus does not matter.
  shown_.clear();
  t3 = 0;
  step = 0;
  // The script from the case above still takes the focus away, yet with /J frame 4 follows within
  // 100 ms.
  ASSERT_EQ(Play(a + " /J"), 0);
  EXPECT_LT(shown_[3].time, t3 + 100);
}

// Exact doubling of width, height or both is done by the decoder and shows in bits 28 to 30 of the
// movie flags, with the mode numbers the cases give. Any other size keeps the decoded picture at
// 64 x 48 and passes one request bit to the display buffer instead.
TEST_F(PlayLoop, TwiceTheSizeUsesDecoderDoublingOtherSizesAskTheDisplay) {
  struct {
    const char* switches;
    uint32_t width, height, mode, request_bits;
  } cases[] = {
      {"/H96", 64, 96, 1, 0},          {"/W128", 128, 48, 3, 0},        {"/W-2 /H-2", 128, 96, 4, 0},
      {"/H97", 64, 48, 0, 0x04000000}, {"/W32", 64, 48, 0, 0x20000000}, {"/W-1", 64, 48, 0, 0x80000000},
  };
  std::string m = MakeFile(1);
  on_frame_ = [](const Shown& s) {
    if (!s.end_card) Post(UiMessageKind::kCharacter, 27);
  };
  for (auto c : cases) {
    shown_.clear();
    ASSERT_EQ(Play(m + " " + c.switches), 0) << c.switches;
    ASSERT_FALSE(shown_.empty());
    EXPECT_EQ(shown_[0].width, c.width) << c.switches;
    EXPECT_EQ(shown_[0].height, c.height) << c.switches;
    EXPECT_EQ(shown_[0].flags >> 28 & 7, c.mode) << c.switches;
  }
  // The request bits reach the display buffer of the movie.
  for (auto c : cases) {
    uint32_t bits = 0;
    // frame_shown is replaced here rather than wrapped, so shown_ stays empty in this loop.
    services_.frame_shown = [&](const Movie&, bool card) {
      if (card) return;
      // The options the player opened the current buffer with.
      bits = MemoryOutputLog(g_buffer).open_options;
      Post(UiMessageKind::kCharacter, 27);
    };
    ASSERT_EQ(Play(m + " " + c.switches), 0);
    EXPECT_EQ(bits, c.request_bits) << c.switches;
  }
}

TEST_F(PlayLoop, StatisticsWidenTheWindowAndSitAboveTheVideo) {
  std::string m = MakeFile(3);
  MemoryOutputRecord log;
  int32_t client_width = 0, client_height = 0;
  services_.frame_shown = [&](const Movie&, bool card) {
    if (card) return;
    log = MemoryOutputLog(g_buffer);
    int32_t x, y;
    GetWindowClientRect(g_window, &x, &y, &client_width, &client_height);
  };
  ASSERT_EQ(Play(m + " /Q"), 0);
  ASSERT_GT(log.band_width, 64);
  EXPECT_EQ(client_width, log.band_width);
  // /Q makes the client as wide as the band, with the 64-pixel picture centred under it and its x
  // rounded down to a multiple of 4.
  EXPECT_EQ(log.position_x, (log.band_width - 64) / 2 & ~3);
  EXPECT_EQ(log.position_y, log.band_height);
  EXPECT_EQ(client_height, 48 + log.band_height);
  EXPECT_EQ(log.band_y, 0);
  EXPECT_GE(log.band_draws, 2);
}

TEST_F(PlayLoop, SummaryReportsEveryFramePlayed) {
  std::string m = MakeFile(7);
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(Play(m + " /S /L2"), 0);
  std::string err = ::testing::internal::GetCapturedStderr();
  // Two passes of 7 frames make 14 frames played.
  EXPECT_NE(err.find("Dova Playback Summary\nVideo: 64 x 48 at 30.0 frames/sec\nTotal frames: 7\n\n"
                     "Total frames played: 14\n"),
            std::string::npos)
      << err;
}

TEST_F(PlayLoop, OpenFailureShowsTheErrorAndEndsWithCodeOne) {
  ::testing::internal::CaptureStderr();
  // A file that does not open ends the run with code 1 before any frame is shown.
  EXPECT_EQ(Play("missing_movie"), 1);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Dova Error\nError opening file.\n"), std::string::npos) << err;
  EXPECT_TRUE(shown_.empty());
}

TEST_F(PlayLoop, ClickOnTheEndCardOpensTheSite) {
  std::string m = MakeFile(1);
  on_frame_ = [](const Shown& s) {
    if (s.end_card) Post(UiMessageKind::kLeftButtonUp);
  };
  ASSERT_EQ(Play(m), 0);
  ASSERT_FALSE(opened_.empty());
  // The click on the card opens the site root with a fixed query appended.
  EXPECT_EQ(opened_[0], "https://site?from=dovaplay&ver=1.5J");
}

TEST_F(PlayLoop, VolumeKeysReachTheDriverOnItsScaleAndTheProfileKeepsTheLevel) {
  std::string m = MakeFile(10, 64, 48, true);
  services_.install_sound = [](bool) { test::InstallFakeSound(); };
  // The fixture's recorder is kept, so the replacement below still fills shown_.
  const auto record = services_.frame_shown;
  for (bool waveout : {false, true}) {
    SCOPED_TRACE(waveout ? "queued-buffer driver" : "looping-buffer driver");
    shown_.clear();
    std::vector<int> saved;
    std::vector<int32_t> reached;
    services_.load_volume = [] { return 7; };
    services_.save_volume = [&](int level) { saved.push_back(level); };
    on_frame_ = [&](const Shown& s) {
      // keys[i] is posted when frame i + 1 shows: '9' lowers, 'm' toggles mute, '0' and '*' raise.
      const char* keys[] = {"", "", "9", "m", "m", "0*", "mm", "", "", ""};
      if (s.end_card || s.frame > 10) return;
      for (const char* k = keys[s.frame - 1]; *k; ++k) Post(UiMessageKind::kCharacter, static_cast<uint8_t>(*k));
    };
    services_.frame_shown = [&](const Movie& movie, bool card) {
      // The fake channel's list of every volume the driver was given; taking it on each frame
      // leaves the full list at the end.
      if (!card && movie.selected_track_count) reached = test::ChannelOf(&movie.tracks[0])->volumes;
      record(movie, card);
    };
    ASSERT_EQ(Play(m + (waveout ? " /Z" : "")), 0);
    // Full scale is 0x10000 on the queued driver and 0x7FFF otherwise, so level 7 of 10 reaches
    // 0x10000 * 7 / 10 = 45875 on the first.
    int32_t full = waveout ? 0x10000 : 0x7FFF;
    // Opened at 7; lowered to 6; muted and unmuted; raised twice; muted twice.
    EXPECT_EQ(reached, (std::vector<int32_t>{full * 7 / 10, full * 6 / 10, 0, full * 6 / 10, full * 7 / 10,
                                             full * 8 / 10, 0, full * 8 / 10}));
    // save_volume gets the level after each volume key, mute keys included, so a muted 0 is never
    // saved.
    EXPECT_EQ(saved, (std::vector<int>{6, 6, 6, 7, 8, 8, 8}));
  }
}

TEST_F(PlayLoop, OnScreenLineShowsThePositionOnVolumeAndPauseThenFades) {
  std::string m = MakeFile(200);
  struct Line {
    uint32_t time;
    std::string text;
  };
  std::vector<Line> lines;
  services_.line_shown = [&](const std::string& text) { lines.push_back({TimerRead(), text}); };
  // Frame 61 (2 s in): a volume key; at 1 s and 2.2 s of the line the band as
  // drawn; frame 160: pause, resumed 3 s later by the script.
  MemoryOutputRecord at_one_second, fading;
  uint32_t paused_at = 0;
  int whole_presents_at_pause = 0, whole_presents_at_resume = 0;
  on_frame_ = [&](const Shown& s) {
    if (s.end_card) return;
    if (s.frame == 61) Post(UiMessageKind::kCharacter, '9');
    if (s.frame == 91) at_one_second = MemoryOutputLog(g_buffer);
    if (s.frame == 127) fading = MemoryOutputLog(g_buffer);
    if (s.frame == 160) {
      Post(UiMessageKind::kCharacter, ' ');
      paused_at = s.time;
      whole_presents_at_pause = MemoryOutputLog(g_buffer).whole_presents;
    }
  };
  script_ = [&](UiMessage* msg) {
    if (paused_at && TimerRead() >= paused_at + 3000) {
      whole_presents_at_resume = MemoryOutputLog(g_buffer).whole_presents;
      paused_at = 0;
      *msg = {UiMessageKind::kCharacter, ' '};
      return true;
    }
    return false;
  };
  ASSERT_EQ(Play(m), 0);
  // The last line fades on the end card.
  ASSERT_EQ(lines.size(), 6u);
  // Frame 61 at 30 per second is 2 s in, and 200 frames make 6.67 s, shown as 0:06.
  EXPECT_EQ(lines[0].text, "0:02 / 0:06   Volume 90%");
  EXPECT_EQ(lines[1].text, "");
  EXPECT_EQ(lines[2].text, "0:05 / 0:06");
  EXPECT_EQ(lines[3].text, "");
  EXPECT_EQ(lines[4].text, "0:05 / 0:06");
  EXPECT_EQ(lines[5].text, "");
  // Gone 2.5 s after it came, while playing, while paused and on the end card.
  for (int i : {0, 2, 4}) {
    // kLineFullMs + kLineFadeMs is how long a line lasts, with 20 ms allowed for the polling.
    EXPECT_GE(lines[i + 1].time - lines[i].time, kLineFullMs + kLineFadeMs) << i;
    EXPECT_LE(lines[i + 1].time - lines[i].time, kLineFullMs + kLineFadeMs + 20) << i;
  }
  // The band lies over the picture's bottom rows, full yellow, then dimmer.
  EXPECT_GT(at_one_second.band_height, 0);
  EXPECT_EQ(at_one_second.band_x, 0);
  EXPECT_EQ(at_one_second.band_y, 48 - at_one_second.band_height);
  EXPECT_EQ(at_one_second.band_width, 64);
  EXPECT_EQ(at_one_second.band_peak, 255u);
  EXPECT_GT(fading.band_peak, 0u);
  EXPECT_LT(fading.band_peak, 255u);
  // Taking the line away shows the whole picture again.
  EXPECT_GT(whole_presents_at_resume, whole_presents_at_pause);
}

TEST_F(PlayLoop, ArrowsAndHomeSeekAndTheLineSaysWhereTo) {
  test::FixtureOptions o;
  o.frame_count = 3000;  // 100 s at 30 frames per second
  o.frame_bytes = 64;
  o.all_key = true;
  files_.push_back(std::make_unique<test::TempFile>(test::MakeMovie(o), "keys.dov"));
  std::vector<std::string> lines;
  services_.line_shown = [&](const std::string& text) {
    if (!text.empty()) lines.push_back(text);
  };
  // Each key once its frame is shown; the frame after it is where it went.
  struct Step {
    uint32_t at, key, lands;
  } steps[] = {
      {10, kKeyRight, 160}, {160, kKeyUp, 1960}, {1960, kKeyLeft, 1810}, {1810, kKeyDown, 10}, {10, kKeyHome, 1}};
  size_t step = 0;
  std::vector<uint32_t> after_keys;
  on_frame_ = [&](const Shown& s) {
    if (s.end_card) return;
    // Records the first frame shown after each key, so after_keys[i] is where key i landed.
    if (step > 0 && after_keys.size() < step) after_keys.push_back(s.frame);
    if (step < std::size(steps) && s.frame == steps[step].at) {
      Post(UiMessageKind::kKeyDown, steps[step++].key);
    } else if (step == std::size(steps)) {
      Post(UiMessageKind::kCharacter, 27);
      ++step;
    }
  };
  ASSERT_EQ(Play(files_.back()->path()), 0);
  ASSERT_EQ(after_keys.size(), std::size(steps));
  for (size_t i = 0; i < std::size(steps); ++i) EXPECT_EQ(after_keys[i], steps[i].lands) << "key " << i;
  EXPECT_EQ(lines,
            (std::vector<std::string>{"0:05 / 1:40", "1:05 / 1:40", "1:00 / 1:40", "0:00 / 1:40", "0:00 / 1:40"}));
}

TEST_F(PlayLoop, SeekingShowsTheFrameWhilePausedPlaysOnAfterTheEndAndObeysU2) {
  std::string m = MakeFile(300);  // only the first frame is a key frame
  std::vector<std::string> lines;
  services_.line_shown = [&](const std::string& text) {
    if (!text.empty()) lines.push_back(text);
  };
  // Frame 5: pause, then Right: frame 155 comes at once, though paused; the
  // script resumes 1 s later. At the last frame, Left: the movie plays on.
  uint32_t paused_at = 0;
  bool back_from_end = false;
  on_frame_ = [&](const Shown& s) {
    if (s.end_card) return;
    if (s.frame == 5) {
      Post(UiMessageKind::kCharacter, ' ');
      Post(UiMessageKind::kKeyDown, kKeyRight);
      paused_at = s.time;
    }
    if (s.frame == 300 && !back_from_end) {
      back_from_end = true;
      Post(UiMessageKind::kKeyDown, kKeyLeft);
    }
  };
  script_ = [&](UiMessage* msg) {
    if (!paused_at || TimerRead() < paused_at + 1000) return false;
    paused_at = 0;
    *msg = {UiMessageKind::kCharacter, ' '};
    return true;
  };
  ASSERT_EQ(Play(m), 0);
  std::vector<uint32_t> frames = FramesOf(300);
  std::vector<uint32_t> expected;
  for (uint32_t f = 1; f <= 5; ++f) expected.push_back(f);
  for (uint32_t f = 155; f <= 300; ++f) expected.push_back(f);
  // Left at the last frame goes back 150 frames to frame 150, and the movie plays to its end
  // again.
  for (uint32_t f = 150; f <= 300; ++f) expected.push_back(f);
  EXPECT_EQ(frames, expected);
  ASSERT_GE(shown_.size(), 7u);
  EXPECT_LT(shown_[5].time - shown_[4].time, 50u);    // 155 at once, while paused
  EXPECT_GE(shown_[6].time - shown_[4].time, 1000u);  // 156 after the resume
  ASSERT_GE(lines.size(), 3u);
  // The line shown for the seek adds that the movie has no key frames.
  EXPECT_EQ(lines[1], "0:05 / 0:10   No key frames: seeking decodes every frame");

  // With /U2 the arrows and Home do nothing.
  shown_.clear();
  // With /U2 all five keys at frame 20 are ignored, so the 300 frames play in order.
  on_frame_ = [](const Shown& s) {
    if (s.frame != 20 || s.end_card) return;
    for (uint32_t key : {kKeyLeft, kKeyRight, kKeyUp, kKeyDown, kKeyHome}) Post(UiMessageKind::kKeyDown, key);
  };
  script_ = nullptr;
  ASSERT_EQ(Play(m + " /U2"), 0);
  frames = FramesOf(300);
  ASSERT_EQ(frames.size(), 300u);
  for (uint32_t f = 0; f < 300; ++f) EXPECT_EQ(frames[f], f + 1);
}

TEST(OnScreenLine, PositionTextsCountFromTheFrameOnTheScreen) {
  struct {
    uint32_t frame_count, decoded, numerator, denominator;
    const char* text;
  } cases[] = {
      {2700, 361, 30, 1, "0:12 / 1:30"},         {2700, 0, 30, 1, "0:00 / 1:30"},
      {90000, 7000, 25, 1, "0:04:39 / 1:00:00"}, {100, 100, 0, 1, "0:03 / 0:04"},
      {30, 30, 30000, 1001, "0:00 / 0:01"},
  };
  for (auto c : cases) {
    Movie m{};
    m.frame_count = c.frame_count;
    m.decoded_frame = c.decoded;
    m.current_frame = c.decoded ? c.decoded + 1 : 1;
    m.rate_numerator = c.numerator;
    m.rate_denominator = c.denominator;
    m.file_rate_numerator = 25;
    m.file_rate_denominator = 1;
    // The expected texts match counting decoded - 1 frames at the rate in use, with the file's 25
    // per second when the numerator is 0. For example (7000 - 1) / 25 = 279.96 s gives 0:04:39,
    // and hours appear once the length reaches one.
    EXPECT_EQ(PositionText(m), c.text) << c.frame_count << " " << c.decoded;
  }
  VolumeState v;
  v.level = 3;
  EXPECT_EQ(VolumeText(v), "Volume 30%");
  v.muted = true;
  EXPECT_EQ(VolumeText(v), "Volume muted");
}

TEST(Volume, StepsStopAtTheEndsAStepEndsAMuteAndOnlyLevelsAreRead) {
  VolumeState v;
  v.level = 1;
  // '9' and '/' each step the level down, and it stops at 0 rather than going below.
  for (uint32_t key : {'9', '/'}) EXPECT_TRUE(VolumeKey(key, &v));
  EXPECT_EQ(v.level, 0);
  EXPECT_EQ(DriverVolume(v, true), 0);
  v.level = kVolumeSteps;
  v.muted = true;
  // '*' at the top level ends the mute and leaves the level at kVolumeSteps.
  EXPECT_TRUE(VolumeKey('*', &v));
  EXPECT_FALSE(v.muted);
  EXPECT_EQ(v.level, kVolumeSteps);
  EXPECT_EQ(DriverVolume(v, true), 0x10000);
  EXPECT_EQ(DriverVolume(v, false), 0x7FFF);
  EXPECT_FALSE(VolumeKey('x', &v));
  EXPECT_FALSE(VolumeKey('.', &v));
  struct {
    const char* text;
    int level;
  } cases[] = {{"0", 0}, {"4", 4}, {"10", 10}, {"11", 10}, {"-1", 10}, {"", 10}, {"5x", 10}};
  for (auto c : cases) EXPECT_EQ(VolumeLevelFromText(c.text), c.level) << c.text;
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(Snapshot, TheFileIsBesideTheMovieNamedByTheFrame) {
  struct {
    const char* movie;
    uint32_t frame;
    const char* file;
  } cases[] = {
      {"clips/movie.dov", 123, "clips/movie-000123.png"},
      {"movie", 1, "movie-000001.png"},
      {"a.b/clip", 7, "a.b/clip-000007.png"},
      {"/x/.hidden", 2, "/x/.hidden-000002.png"},
      {"m.x.dov", 1234567, "m.x-1234567.png"},
  };
  // The movie's last extension is replaced, a dot in a directory or a leading dot is not taken as
  // one, and the frame is padded to six digits with longer numbers kept whole.
  for (auto c : cases) EXPECT_EQ(SnapshotPath(c.movie, c.frame), c.file) << c.movie;
}

TEST_F(PlayLoop, SnapshotOfTheShownFrameEqualsDovatoolsPngOfIt) {
  std::string movie = MakeSceneFile(8);
  std::string stem = movie.substr(0, movie.size() - 4);
  // 's' after frames 3 and 5 (the second while paused), on the end card too.
  on_frame_ = [](const Shown& s) {
    if (s.end_card || s.frame == 3) Post(UiMessageKind::kCharacter, 's');
    // The second save comes after a pause, so it must be the frame still on screen.
    if (s.frame == 5) Post(UiMessageKind::kCharacter, ' '), Post(UiMessageKind::kCharacter, 's');
  };
  bool ended = false;
  script_ = [&](UiMessage* m) {
    // Esc only once frame 5's snapshot exists, so the run cannot end before the save made while
    // paused.
    if (ended || !std::filesystem::exists(stem + "-000005.png")) return false;
    *m = {UiMessageKind::kCharacter, 27};
    return ended = true;
  };
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(Play(movie), 0);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Saved " + std::filesystem::path(stem).filename().string() + "-000003.png"), std::string::npos)
      << err;

  std::string dir = stem + "-frames";
  // The tool named by DOVATOOL writes every frame as PNG files; the snapshots must equal them byte
  // for byte.
  ASSERT_EQ(test::RunCommandLine(std::string(DOVATOOL) + " png " + movie + " " + dir).status, 0);
  for (const char* frame : {"000003", "000005"}) {
    std::string snapshot = FileBytes(stem + "-" + frame + ".png");
    EXPECT_FALSE(snapshot.empty()) << frame;
    EXPECT_EQ(snapshot, FileBytes(dir + "/" + frame + ".png")) << frame;
  }
  // Frames 4 and 5 differ, so a match at frame 5 shows the snapshot is not of an earlier frame.
  EXPECT_NE(FileBytes(dir + "/000004.png"), FileBytes(dir + "/000005.png"));
  EXPECT_FALSE(std::filesystem::exists(stem + "-000001.png")) << "the end card is no frame of the movie";

  // A file that cannot be written is reported, and the movie plays on.
  std::filesystem::remove(stem + "-000003.png");
  // A directory where the file should go makes that save fail.
  std::filesystem::create_directory(stem + "-000003.png");
  shown_.clear();
  on_frame_ = [](const Shown& s) {
    if (!s.end_card && s.frame == 3) Post(UiMessageKind::kCharacter, 's');
  };
  script_ = nullptr;
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(Play(movie), 0);
  err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Cannot save " + stem + "-000003.png"), std::string::npos) << err;
  EXPECT_EQ(FramesOf(8).size(), 8u);
  std::filesystem::remove(stem + "-000003.png");
  std::filesystem::remove_all(dir);
  for (const char* frame : {"000003", "000005"}) std::filesystem::remove(stem + "-" + frame + ".png");
}

// Where the window and the picture are, as the user sees them.
struct Seen {
  // The client rectangle from the window system, with the picture's shown size and its offset
  // inside the client from the display buffer.
  int32_t client_x, client_y, client_width, client_height;
  uint32_t displayed_width, displayed_height;
  int32_t x, y;
  bool operator==(const Seen&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Seen& s) {
  return o << "client " << s.client_x << "," << s.client_y << " " << s.client_width << "x" << s.client_height
           << ", picture " << s.displayed_width << "x" << s.displayed_height << " at " << s.x << "," << s.y;
}
// Reads the newest window and display buffer, so it is only for tests that installed
// OpenDisplayAndKeep.
Seen SeenNow() {
  Seen s{};
  GetWindowClientRect(g_window, &s.client_x, &s.client_y, &s.client_width, &s.client_height);
  const DisplayBuffer& b = ShownBuffer();
  s.displayed_width = b.displayed_width;
  s.displayed_height = b.displayed_height;
  s.x = b.window_x;
  s.y = b.window_y;
  return s;
}

TEST_F(PlayLoop, FullScreenScalesThePictureWithItsShapeAndEscLeavesItBeforeEndingTheMovie) {
  output_ = DisplayOutput();
  output_.open = OpenDisplayAndKeep;
  HeadlessScreen screen;
  screen.frame_left = screen.frame_right = screen.frame_bottom = 4;
  screen.frame_top = 20;
  SetHeadlessScreen(screen);
  std::string m = MakeSceneFile(30);  // 64 x 48: 4 : 3
  // The window starts centred on the 1024 x 768 screen.
  const Seen windowed{(1024 - 72) / 2 / 4 * 4 + 4, (768 - 72) / 2 + 20, 64, 48, 64, 48, 0, 0};
  const Seen full{0, 0, 1024, 768, 1024, 768, 0, 0};
  std::vector<std::pair<uint32_t, Seen>> seen;
  on_frame_ = [&](const Shown& s) {
    if (s.end_card) return;
    seen.push_back({s.frame, SeenNow()});
    const UiMessage keys[] = {{UiMessageKind::kCharacter, 'f'}, {UiMessageKind::kCharacter, 27},
                              {UiMessageKind::kDoubleClick},    {UiMessageKind::kCharacter, 'F'},
                              {UiMessageKind::kDoubleClick},    {UiMessageKind::kCharacter, 27},
                              {UiMessageKind::kCharacter, 27}};
    // keys[i] goes out when frame i + 2 shows. 'f', 'F' and a double-click each toggle full
    // screen, and Esc leaves it.
    if (s.frame >= 2 && s.frame < 2 + std::size(keys)) PostUiMessage(keys[s.frame - 2]);
  };
  ASSERT_EQ(Play(m + " /U4"), 0);
  // TearDown does not reset the headless screen, so the test puts the default back itself.
  SetHeadlessScreen(HeadlessScreen{});
  // Each key acts before the next frame; Esc leaves full screen even with
  // /U4, and only ends the movie once the window is back (but /U4 keeps it).
  std::vector<std::pair<uint32_t, Seen>> want = {{1, windowed}, {2, windowed}, {3, full},     {4, windowed}, {5, full},
                                                 {6, windowed}, {7, full},     {8, windowed}, {9, windowed}};
  ASSERT_GE(seen.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(seen[i], want[i]) << "frame " << want[i].first;
  EXPECT_EQ(FramesOf(30).size(), 30u) << "with /U4 the second Esc does not end the movie";
}

TEST_F(PlayLoop, AResizedWindowShowsThePictureScaledWithItsShapeCentredInIt) {
  output_ = DisplayOutput();
  output_.open = OpenDisplayAndKeep;
  std::string m = MakeSceneFile(30);
  std::vector<Seen> seen;
  struct Resize {
    int32_t width, height;
  } sizes[] = {{300, 100}, {100, 300}, {64, 48}, {1000, 750}};
  on_frame_ = [&](const Shown& s) {
    if (s.end_card) return;
    seen.push_back(SeenNow());
    if (s.frame > std::size(sizes)) return Post(UiMessageKind::kCharacter, 27);
    SetWindowClientSize(g_window, sizes[s.frame - 1].width, sizes[s.frame - 1].height);
    PostUiMessage({UiMessageKind::kResized, 0, sizes[s.frame - 1].width, sizes[s.frame - 1].height});
  };
  ASSERT_EQ(Play(m + " /X10 /Y20"), 0);
  ASSERT_GE(seen.size(), 5u);
  // 300 x 100 holds a 4 : 3 picture at 133 x 100 (100 * 4 / 3 rounded down), centred at (300 -
  // 133) / 2 = 83.
  EXPECT_EQ(seen[1], (Seen{10, 20, 300, 100, 133, 100, 83, 0}));
  // 100 x 300 gives 100 x 75, placed (300 - 75) / 2 = 112 down.
  EXPECT_EQ(seen[2], (Seen{10, 20, 100, 300, 100, 75, 0, 112}));
  EXPECT_EQ(seen[3], (Seen{10, 20, 64, 48, 64, 48, 0, 0})) << "back to the placed size: the picture as placed";
  EXPECT_EQ(seen[4], (Seen{10, 20, 1000, 750, 1000, 750, 0, 0}));

  // With /Q the statistics band stays along the top, the picture below it.
  int32_t text_width, band;
  // band is the row height MeasureBandText gives for a sample text.
  MeasureBandText("Fre: 2000", &text_width, &band);
  ASSERT_GT(band, 0);
  seen.clear();
  ASSERT_EQ(Play(m + " /X10 /Y20 /Q"), 0);
  ASSERT_GE(seen.size(), 5u);
  // The picture fits the 750 - band rows below the band, its width follows from the 64 : 48 shape,
  // and it is centred across the 1000 pixels.
  int32_t h = 750 - band, w = h * 64 / 48;
  EXPECT_EQ(seen[4],
            (Seen{10, 20, 1000, 750, static_cast<uint32_t>(w), static_cast<uint32_t>(h), (1000 - w) / 2, band}));
}

TEST_F(PlayLoop, FullScreenStaysForTheNextMovieAndTheEndCard) {
  output_ = DisplayOutput();
  output_.open = OpenDisplayAndKeep;
  std::string a = MakeFile(6), b = MakeFile(4, 64, 32);
  Seen movie_b{}, card{};
  on_frame_ = [&](const Shown& s) {
    if (!s.end_card && s.frame_count == 6 && s.frame == 2) Post(UiMessageKind::kCharacter, 'f');
    if (!s.end_card && s.frame_count == 4) movie_b = SeenNow();
    if (s.end_card) card = SeenNow();
  };
  ASSERT_EQ(Play(a + " " + b + " /X10 /Y20"), 0);
  // 64 x 32 fills the width; the 224 x 252 card fills the height.
  EXPECT_EQ(movie_b, (Seen{0, 0, 1024, 768, 1024, 512, 0, 128}));
  // 768 * 224 / 252 rounds down to 682, centred at (1024 - 682) / 2 = 171; for movie b 64 x 32
  // fills 1024 wide, giving 512 high at (768 - 512) / 2 = 128.
  EXPECT_EQ(card, (Seen{0, 0, 1024, 768, 682, 768, 171, 0}));
}

TEST_F(PlayLoop, FullScreenWithAStyleThatCannotScaleCentresThePictureAtItsSize) {
  output_ = DisplayOutput();
  output_.open = OpenDisplayAndKeep;
  std::string m = MakeFile(6);
  Seen full{};
  int32_t style = 0;
  on_frame_ = [&](const Shown& s) {
    if (s.end_card) return;
    if (s.frame == 2) Post(UiMessageKind::kCharacter, 'f');
    if (s.frame != 3) return;
    full = SeenNow();
    style = ShownBuffer().style;
    // The first Esc leaves full screen and the second ends the movie.
    Post(UiMessageKind::kCharacter, 27), Post(UiMessageKind::kCharacter, 27);
  };
  ASSERT_EQ(Play(m + " /B1"), 0);  // the primary surface only
  // /B1 cannot scale, so the 64 x 48 picture stays that size, centred at (1024 - 64) / 2 = 480 and
  // (768 - 48) / 2 = 360.
  EXPECT_EQ(full, (Seen{0, 0, 1024, 768, 64, 48, 480, 360}));
  EXPECT_EQ(style, kStylePrimary);
}

TEST_F(PlayLoop, APausedPictureIsDrawnAgainIntoTheScaledBuffer) {
  output_ = DisplayOutput();
  output_.open = OpenDisplayAndKeep;
  std::string m = MakeSceneFile(10);
  uint32_t lit = 0;
  bool asked = false;
  on_frame_ = [&](const Shown& s) {
    if (s.frame == 3 && !s.end_card) Post(UiMessageKind::kCharacter, ' '), Post(UiMessageKind::kCharacter, 'f');
  };
  script_ = [&](UiMessage* msg) {
    // Waits until the full-screen buffer, 1024 wide, is the one in place.
    if (asked || !g_buffer || ShownBuffer().displayed_width != 1024) return false;
    // Paused: no frame came since; the new buffer holds the picture all the same.
    const DisplayBuffer& b = ShownBuffer();
    for (uint32_t y = 0; y < b.height; ++y)
      for (uint32_t x = 0; x < b.width; ++x) lit += b.dib_bits[y * static_cast<uint32_t>(b.dib_row_bytes) + 4 * x] != 0;
    *msg = {UiMessageKind::kCharacter, 27};
    return asked = true;
  };
  ASSERT_EQ(Play(m), 0);
  ASSERT_TRUE(asked);
  EXPECT_GT(lit, 64u * 48 / 2);
}

TEST_F(PlayLoop, ADroppedMovieEndsTheCurrentOneAndPlaysNext) {
  std::string a = MakeFile(30), b = MakeFile(3), c = MakeFile(4), other = MakeFile(2);
  std::string text_file = other.substr(0, other.size() - 4) + ".txt";
  // A copy with a .txt extension, which the player must refuse as not a movie.
  std::filesystem::copy_file(other, text_file);
  // Files that cannot play: text in a .dov, and a movie cut inside its index.
  std::string junk = other.substr(0, other.size() - 4) + "-junk.dov",
              cut = other.substr(0, other.size() - 4) + "-cut.dov";
  std::ofstream(junk) << std::string(200, 'x');
  std::filesystem::copy_file(other, cut);
  // Two bytes past the header leave the file cut inside its index.
  std::filesystem::resize_file(cut, kHeaderSize + 2);
  // In a movie: not a movie, a missing movie and movies that cannot play are
  // refused while it goes on, then b plays before the rest of the list (c).
  // On the end card: b again.
  on_frame_ = [&](const Shown& s) {
    if (s.frame_count == 30 && s.frame == 2)
      for (const std::string& path : {text_file, a + "-missing.dov", junk, cut, b}) {
        UiMessage m{UiMessageKind::kDropFile};
        m.text = path;
        PostUiMessage(m);
      }
    if (s.end_card && CardFrames() == 1) {
      UiMessage m{UiMessageKind::kDropFile};
      m.text = b;
      PostUiMessage(m);
    }
  };
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(Play(a + " " + c), 0);
  std::string err = ::testing::internal::GetCapturedStderr();
  std::vector<uint32_t> order;
  for (const Shown& s : shown_)
    if (order.empty() || order.back() != (s.end_card ? 0 : s.frame_count))
      order.push_back(s.end_card ? 0 : s.frame_count);
  // 0 is the end card: a, then the dropped b, then the rest of the list (c), the card, b dropped
  // on the card, and its card.
  EXPECT_EQ(order, (std::vector<uint32_t>{30, 3, 4, 0, 3, 0}));
  EXPECT_EQ(FramesOf(30), (std::vector<uint32_t>{1, 2}));
  EXPECT_NE(err.find("Not a .dov movie: " + std::filesystem::path(text_file).filename().string()), std::string::npos)
      << err;
  auto name = [](const std::string& path) { return std::filesystem::path(path).filename().string(); };
  for (const std::string& refusal :
       {"Cannot play " + name(a) + "-missing.dov: Error opening file.",
        "Cannot play " + name(junk) + ": Not a Dova file.", "Cannot play " + name(cut) + ": The file is damaged."})
    EXPECT_NE(err.find(refusal), std::string::npos) << refusal << "\n" << err;

  // /U2 (no skipping) keeps drops out too.
  shown_.clear();
  // /U2 refuses the drops posted at frame 2, so a plays all 30 frames and b none.
  ASSERT_EQ(Play(a + " /U2"), 0);
  EXPECT_EQ(FramesOf(30).size(), 30u);
  EXPECT_TRUE(FramesOf(3).empty());
  for (const std::string& path : {text_file, junk, cut}) std::filesystem::remove(path);
}

TEST_F(PlayLoop, ALongLineWrapsOntoRowsThatFitThePicture) {
  // At 320 pixels the refusal of a long-named file takes several rows, each
  // at the picture's width; at 64x48 the rows would cover the picture, so it
  // stays on one row.
  std::string junk = std::filesystem::temp_directory_path() / "a-rather-long-name-for-a-movie-that-is-not-one.dov";
  std::ofstream(junk) << std::string(200, 'x');
  int32_t text_width = 0, row = 0;
  MeasureBandText("0:00", &text_width, &row);
  // At 320 x 240 the text wraps onto 3 rows; at 64 x 48 it stays on one row, and the band's height
  // is kept within the picture's height.
  for (auto [width, height, rows] : {std::tuple{320u, 240u, 3}, std::tuple{64u, 48u, 1}}) {
    std::string m = MakeFile(20, width, height);
    MemoryOutputRecord drawn;
    std::string shown;
    services_.line_shown = [&](const std::string& text) {
      if (!text.empty()) {
        shown = text;
        drawn = MemoryOutputLog(g_buffer);
      }
    };
    on_frame_ = [&](const Shown& s) {
      if (s.frame == 2 && !s.end_card) {
        UiMessage msg{UiMessageKind::kDropFile};
        msg.text = junk;
        PostUiMessage(msg);
      }
    };
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(Play(m), 0);
    ::testing::internal::GetCapturedStderr();
    int32_t one_row_width = 0;
    MeasureBandText(shown, &one_row_width, &row);
    // The text must be too wide for one row, so any extra rows come from wrapping.
    ASSERT_GT(one_row_width, static_cast<int32_t>(width)) << shown;
    EXPECT_EQ(drawn.band_width, static_cast<int32_t>(width));
    EXPECT_EQ(drawn.band_height, std::min(rows * row, static_cast<int32_t>(height))) << width;
    EXPECT_EQ(drawn.band_y, static_cast<int32_t>(height) - drawn.band_height) << width;
  }
  std::filesystem::remove(junk);
}

TEST(Placement, FitInsideKeepsTheShape) {
  struct {
    int32_t width, height;
    uint32_t aspect_width, aspect_height;
    int32_t fit_width, fit_height;
  } cases[] = {{1024, 768, 64, 48, 1024, 768}, {1024, 768, 64, 32, 1024, 512}, {300, 100, 4, 3, 133, 100},
               {100, 300, 4, 3, 100, 75},      {1, 1000, 1000, 1, 1, 1},       {0, 0, 0, 0, 1, 1}};
  for (auto c : cases) {
    int32_t w, h;
    FitInside(c.width, c.height, c.aspect_width, c.aspect_height, &w, &h);
    EXPECT_EQ(w, c.fit_width) << c.width << "x" << c.height;
    EXPECT_EQ(h, c.fit_height) << c.width << "x" << c.height;
  }
}

}  // namespace
}  // namespace dova
