#include <gtest/gtest.h>

#include <vector>

#include "core/frame_cycle.h"
#include "core/open_movie.h"
#include "core/sound_feed.h"
#include "core/statistics.h"
#include "core/surface_copy.h"
#include "core/timing.h"
#include "platform/clock.h"
#include "platform/timer.h"
#include "support/fake_sound.h"
#include "support/movie_fixture.h"

namespace dova {
namespace {

// A 30 frames-per-second movie played from memory under a manual clock,
// with or without a sound track behind a fake channel.
struct Playback {
  explicit Playback(bool sound, uint32_t request = 0, uint32_t frames = 60, bool start_at_zero = false) {
    InstallClock(&clock);
    // The clock starts at 0, which the schedule reads as "unset": most
    // cases start later.
    TimerRead();
    if (!start_at_zero) clock.Advance(1000);
    test::InstallFakeSound();
    test::FixtureOptions o;
    o.frame_count = frames;
    o.with_sound = sound;
    bytes = test::MakeMovie(o);
    MovieSource s;
    s.image = bytes.data();
    s.image_size = bytes.size();
    m = OpenMovie(s, kSourceMemoryImage | request);
    surface.assign(64 * 48 * 4, 0);
  }
  ~Playback() {
    CloseMovie(m);
    InstallClock(nullptr);
  }
  int Copy(uint32_t flags = 3) { return ConvertToSurface(m, surface.data(), 64 * 4, 48, 0, 0, flags); }
  // Decode, copy and advance, as a player does once a frame is due.
  void PlayOne() {
    DecodeFrame(m);
    Copy();
    AdvanceFrame(m);
  }
  ManualClock clock;
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> surface;
  Movie* m;
};

TEST(Schedule, ThirtyFramesPerSecondWaitsForEachFrame) {
  Playback p(false);
  EXPECT_EQ(p.m->skip_threshold_ms, 66u);
  EXPECT_EQ(NotYetDue(p.m), 0);  // the first frame is shown at once
  p.PlayOne();
  EXPECT_EQ(NotYetDue(p.m), 1);
  p.clock.Advance(32);
  EXPECT_EQ(NotYetDue(p.m), 1);
  p.clock.Advance(1);
  EXPECT_EQ(NotYetDue(p.m), 0);
  p.PlayOne();
  p.clock.Advance(32);
  EXPECT_EQ(NotYetDue(p.m), 1);  // the third frame is due 66 ms after the first
  p.clock.Advance(1);
  EXPECT_EQ(NotYetDue(p.m), 0);
}

// The wait a sleeping caller is told agrees with NotYetDue at every
// millisecond, and counts down to the due time.
TEST(Schedule, MsUntilDueCountsDownToTheNextFrame) {
  Playback p(false);
  EXPECT_EQ(MsUntilDue(p.m), 0u);  // nothing shown yet
  p.PlayOne();
  NotYetDue(p.m);
  EXPECT_EQ(MsUntilDue(p.m), 33u);
  int shown = 0;
  for (int ms = 0; ms < 200; ++ms) {
    const uint32_t wait = MsUntilDue(p.m);
    const int later = NotYetDue(p.m);
    ASSERT_EQ(wait == 0, later == 0) << "at " << ms << " ms";
    if (!later) {
      p.PlayOne();
      ++shown;
    }
    p.clock.Advance(1);
  }
  EXPECT_EQ(shown, 5);  // at 33, 67, 100, 133 and 167 ms
  PausePlayback(p.m, 1);
  EXPECT_EQ(MsUntilDue(p.m), kNoDueTime);
}

TEST(Schedule, WithoutSoundALateFrameRestartsTheSchedule) {
  Playback p(false);
  p.PlayOne();
  p.clock.Advance(33 + 70);
  EXPECT_EQ(NotYetDue(p.m), 0);
  EXPECT_EQ(p.m->timing_grace_ms, 0u);
  EXPECT_EQ(p.m->timing_base_time, TimerRead());
  p.PlayOne();
  EXPECT_EQ(NotYetDue(p.m), 1);  // the next frame is a frame's time after now
}

TEST(Schedule, WithSoundALateFrameIsForgivenAndPaidBack) {
  Playback p(true);
  ASSERT_EQ(p.m->selected_track_count, 1u);
  ASSERT_EQ(p.m->sound_on, 1u);
  p.PlayOne();
  p.clock.Advance(33 + 70);
  EXPECT_EQ(NotYetDue(p.m), 0);
  EXPECT_EQ(p.m->grace_step_ms, 2u);       // 70 x 1 / 30
  EXPECT_EQ(p.m->timing_grace_ms, 68u);    // the first 2 ms paid back at once
  p.PlayOne();
  EXPECT_EQ(NotYetDue(p.m), 1);
}

TEST(Schedule, LateCopiesAreSkippedThreeTimesThenDrawn) {
  Playback p(true);
  p.PlayOne();
  p.clock.Advance(1000);
  DecodeFrame(p.m);
  EXPECT_EQ(p.Copy(), 1);
  EXPECT_EQ(p.Copy(), 1);
  EXPECT_EQ(p.Copy(), 1);
  EXPECT_EQ(p.Copy(), 0);  // the fourth is always drawn
  EXPECT_EQ(p.m->skipped_blits, 3u);
  EXPECT_EQ(p.m->blit_skipped, 0u);
  // Skipping forbidden: drawn, but reported late.
  EXPECT_EQ(p.Copy(3 | kNeverSkip), 1);
  EXPECT_EQ(p.m->skipped_blits, 3u);
}

TEST(Schedule, ASkippedCopyKeepsItsChangesForTheNext) {
  Playback p(true);
  p.PlayOne();
  p.clock.Advance(1000);
  DecodeFrame(p.m);
  p.m->change_map[0] = 1;
  EXPECT_EQ(p.Copy(), 1);
  EXPECT_EQ(ComputeChangedRects(p.m, 0), 0);  // nothing to present for a skipped copy
  AdvanceFrame(p.m);
  DecodeFrame(p.m);
  EXPECT_EQ(p.m->change_map[0], 1);  // not cleared: the next copy draws it
}

TEST(Schedule, AsFastAsPossibleNeverWaitsNorSkips) {
  PresetFrameRate(0, 0);
  Playback p(true, kUseFrameRate);
  EXPECT_EQ(p.m->rate_numerator, 0u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(NotYetDue(p.m), 0);
    DecodeFrame(p.m);
    EXPECT_EQ(p.Copy(), 0);
    AdvanceFrame(p.m);
  }
}

TEST(Schedule, PauseWaitsAndResumeRestartsTheSchedule) {
  Playback p(true);
  p.PlayOne();
  EXPECT_EQ(PausePlayback(p.m, 5), 1);
  p.clock.Advance(60000);
  EXPECT_EQ(NotYetDue(p.m), 1);
  EXPECT_EQ(PausePlayback(p.m, 0), 0);
  EXPECT_EQ(p.m->timing_base_time, 0u);
  EXPECT_EQ(NotYetDue(p.m), 1);  // a frame's time from now, nothing skipped
  p.clock.Advance(40);
  EXPECT_EQ(NotYetDue(p.m), 0);
  DecodeFrame(p.m);
  EXPECT_EQ(p.Copy(), 0);
}

TEST(Schedule, SlowestFramesAreRecorded) {
  Playback p(false);
  DecodeFrame(p.m);
  p.clock.Advance(50);
  NotYetDue(p.m);
  AdvanceFrame(p.m);
  DecodeFrame(p.m);
  p.clock.Advance(20);
  NotYetDue(p.m);
  EXPECT_EQ(p.m->slowest_ms, 50u);
  EXPECT_EQ(p.m->slowest_frame, 1u);
  EXPECT_EQ(p.m->second_slowest_ms, 20u);
  EXPECT_EQ(p.m->second_slowest_frame, 2u);
}

TEST(Sound, SwitchingOffRePrimesAndOnRestartsTheSchedule) {
  Playback p(true);
  AudioTrack* t = &p.m->tracks[0];
  p.PlayOne();
  EXPECT_EQ(SetSoundRunning(p.m, 0), 0);
  EXPECT_EQ(p.m->sound_on, 0u);
  EXPECT_EQ(t->ring.ring_fill, t->ring.prime_bytes);
  EXPECT_EQ(t->ring.read_pos, t->ring.ring_end - t->ring.prime_bytes);
  EXPECT_EQ(NotYetDue(p.m), 1);  // the sound has not started again
  p.m->timing_base_time = 123;
  EXPECT_EQ(SetSoundRunning(p.m, 1), 1);
  EXPECT_EQ(p.m->sound_on, 1u);
  EXPECT_EQ(p.m->timing_base_time, 0u);
}

TEST(Sound, AnUnderrunBeforeTheEndIsRepairedAndCounted) {
  Playback p(true);
  AudioTrack* t = &p.m->tracks[0];
  p.PlayOne();
  p.PlayOne();
  t->underrun = 1;
  uint32_t off_before = test::ChannelOf(t)->off_calls;
  AdvanceFrame(p.m);
  EXPECT_EQ(p.m->sound_skips, 1u);
  EXPECT_EQ(t->underrun, 0u);
  EXPECT_EQ(test::ChannelOf(t)->off_calls, off_before + 1);
  EXPECT_EQ(p.m->sound_on, 1u);
  // Near the end (past sync_end_frame) an underrun is only cleared.
  while (static_cast<int32_t>(p.m->current_frame) <= t->ring.sync_end_frame) p.PlayOne();
  t->underrun = 1;
  AdvanceFrame(p.m);
  EXPECT_EQ(p.m->sound_skips, 1u);
  EXPECT_EQ(t->underrun, 0u);
}

TEST(Sound, DecodedSoundReachesTheChannel) {
  Playback p(true);
  for (int i = 0; i < 5; ++i) p.PlayOne();
  ServiceSoundChannels(p.m);
  EXPECT_GT(test::ChannelOf(&p.m->tracks[0])->played.size(), 22050u * 4 / 2);
  EXPECT_EQ(p.m->damaged_packets, 0u);
}

TEST(RecentStats, BeforeOneSecondTheWindowIsTheFramesSoFar) {
  Playback p(false);
  for (int i = 0; i < 5; ++i) {
    DecodeFrame(p.m);
    p.clock.Advance(33);
    AdvanceFrame(p.m);
  }
  RecentStats r;
  SampleRecentStats(p.m, &r, 0);
  EXPECT_EQ(r.window_frames, p.m->current_frame - 1);
  EXPECT_EQ(r.frame, 5u);
  EXPECT_EQ(r.elapsed_ms, 33u * 5);  // the first decode counts one frame before it
  PlaybackSummary s;
  CollectSummary(p.m, &s);
  EXPECT_EQ(s.frames_played, 5u);
  EXPECT_EQ(s.play_ms, 33u * 5);
}

TEST(RecentStats, PlayingWithinTheClocksFirstMillisecondCountsNoTime) {
  // The marks of a decode at reading 0 are stored as 1, a moment "after" now.
  Playback p(false, 0, 60, true);
  DecodeFrame(p.m);
  p.Copy();
  AdvanceFrame(p.m);
  DecodeFrame(p.m);
  PlaybackSummary s;
  CollectSummary(p.m, &s);
  EXPECT_EQ(s.blit_ms, 0u);
  EXPECT_EQ(s.slowest_ms, 0u);
  EXPECT_EQ(s.second_slowest_ms, 0u);
  EXPECT_EQ(s.play_ms, 0u);
  p.clock.Advance(40);
  CollectSummary(p.m, &s);
  EXPECT_EQ(s.play_ms, 39u);  // from the mark 1
}

}  // namespace
}  // namespace dova
