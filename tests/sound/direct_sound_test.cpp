// The looping-buffer driver on the virtual device, on a manual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/sound_mixer.h"
#include "sound/direct_sound_driver.h"
#include "sound/sound_levels.h"
#include "sound_fixture.h"

namespace dova {
namespace {

using test::DriverMovie;

// Opens a driver channel on its own track for a movie of `frames` frames at 30 per second and
// keeps the driver state. Closing goes through the track's ops.
struct Channel {
  AudioTrack track{};
  DirectSoundChannel* state = nullptr;
  explicit Channel(uint32_t rate = 44100, uint32_t bits = 16, uint32_t channels = 2, uint32_t frames = 3000) {
    EXPECT_EQ(OpenDirectSoundChannel(&track, rate, bits, channels, 0, DriverMovie(frames, 30, 1)), 1);
    state = DirectSoundStateOf(&track);
  }
  ~Channel() {
    if (track.ops.close_channel) track.ops.close_channel(&track);
  }
  // One lock and commit of up to `bytes` bytes of `value`; the length offered.
  uint32_t Feed(uint8_t value, uint32_t bytes) {
    uint8_t* dst = nullptr;
    uint32_t length = 0;
    // Feed returns the length the driver offered, not the bytes written, so Feed(v, 0) reads the
    // current offer and commits nothing.
    if (!track.ops.lock_buffer(&track, &dst, &length)) return 0;
    uint32_t n = std::min(bytes, length);
    std::memset(dst, value, n);
    track.ops.commit_buffer(&track, n);
    return length;
  }
  // Fills the pre-fill with `value` and starts playing, then stalls the device
  // with its play cursor at `play`.
  void StartAndHoldAt(uint8_t value, uint32_t play) {
    ASSERT_EQ(track.ops.is_ready(&track), 1);
    // Committing the whole first grant completes the pre-fill, and that is what starts playback.
    Feed(value, state->lock_bytes);
    ASSERT_EQ(state->playing, 1u);
    SetVirtualSoundStalled(true);
    SetSoundBufferPosition(state->buffer, play);
  }
};

TEST(DirectSound, SizesFollowTheFormat) {
  test::VirtualSoundScope scope;
  struct Case {
    uint32_t rate, bits, channels, buffer_bytes, chunk_bytes, behind_bytes, min_chunk;
  } cases[] = {{44100, 16, 2, 106496, 8960, 95846, 8960},
               {44100, 16, 1, 53248, 4608, 47923, 4608},
               {22050, 16, 2, 53248, 4608, 47923, 4608},
               {22050, 16, 1, 26624, 2304, 23961, 2304},
               {22050, 8, 1, 13312, 1280, 11980, 2560}};
  // Buffer, chunk and behind sizes scale with bytes per second. behind_bytes is 90% of the buffer
  // rounded down, since 106496 × 0.9 = 95846.4. The 8-bit case needs twice its chunk, 2560, as the
  // ring's smallest hand-over.
  for (const Case& c : cases) {
    Channel ch(c.rate, c.bits, c.channels);
    EXPECT_EQ(ch.state->buffer_bytes, c.buffer_bytes) << c.rate << " " << c.bits << " " << c.channels;
    EXPECT_EQ(ch.state->chunk_bytes, c.chunk_bytes) << c.rate;
    EXPECT_EQ(ch.state->behind_bytes, c.behind_bytes) << c.rate;
    EXPECT_EQ(ch.track.ring.min_chunk, c.min_chunk) << c.rate;
    EXPECT_EQ(ch.state->prefill_bytes, c.buffer_bytes);
    EXPECT_EQ(ch.state->max_service_gap, 540u);
  }
  EXPECT_EQ(DirectSoundUseCount(), 0u) << "every close gives its acquisition back";
}

TEST(DirectSound, ShortMoviePreFillsItsWholeSoundThenPlaysIt) {
  test::VirtualSoundScope scope;
  Channel ch(44100, 16, 2, 10);  // a third of a second: 58800 bytes
  EXPECT_EQ(ch.state->prefill_bytes, 58800u);
  EXPECT_EQ(ch.track.ops.is_ready(&ch.track), 1);
  // The first lock offers the whole 58800-byte pre-fill. Only 40000 bytes are written, so playback
  // waits until the remaining 18800 are committed.
  EXPECT_EQ(ch.Feed(7, 40000), 58800u);
  EXPECT_EQ(ch.state->playing, 0u);
  scope.clock.Advance(100);
  EXPECT_EQ(VirtualSoundPlayedBytes(0), 0u);
  EXPECT_EQ(ch.track.ops.is_ready(&ch.track), 1);
  EXPECT_EQ(ch.Feed(7, 18800), 18800u);
  EXPECT_EQ(ch.state->playing, 1u);
  scope.clock.Advance(500);
  std::vector<uint8_t> played = VirtualSoundPlayed(0);
  ASSERT_EQ(played.size(), 22050u * 4);
  // 500 ms of play is 88200 bytes: the movie's 58800 bytes, then silence.
  for (size_t i = 0; i < played.size(); ++i) ASSERT_EQ(played[i], i < 58800 ? 7 : 0) << i;
}

TEST(DirectSound, SafetyGapAndSmallestHandOver) {
  test::VirtualSoundScope scope;
  Channel ch;
  ch.StartAndHoldAt(1, 50000);
  struct Case {
    uint32_t free, lock_bytes;
    int ready;
    uint32_t offered;
  } cases[] = {{1000, 100, 0, 0},        // inside the 1024-byte gap
               {1030, 100, 1, 4},        // 4 bytes, part of the last grant unwritten
               {1030, 0, 0, 0},          // else a whole chunk is needed
               {8960 + 1024, 0, 1, 8960},
               {8960 + 1023, 0, 0, 0}};
  for (const Case& c : cases) {
    // Free space runs from the write offset to the held play cursor at 50000, less a 1024-byte
    // gap. A leftover grant lets a small remainder through, cut to whole 4-byte frames (6 becomes
    // 4). Otherwise a whole 8960-byte chunk must fit after the gap.
    ch.state->write_offset = 50000 - c.free;
    ch.state->lock_bytes = c.lock_bytes;
    EXPECT_EQ(ch.track.ops.is_ready(&ch.track), c.ready) << c.free;
    if (c.ready) {
      EXPECT_EQ(ch.Feed(2, 0), c.offered) << c.free;
    }
  }
  EXPECT_EQ(ch.track.underrun, 0u);
}

TEST(DirectSound, LockAtTheEndHandsOutOnlyThePartBeforeTheWrap) {
  test::VirtualSoundScope scope;
  Channel ch;
  ch.StartAndHoldAt(1, 40000);
  ch.state->write_offset = 106496 - 2048;
  ASSERT_EQ(ch.track.ops.is_ready(&ch.track), 1);
  // Free space is the 40000 bytes before the play cursor plus 2048 at the end, less the 1024 gap.
  // The lock still reaches only to the buffer's end, after which the write offset wraps to 0.
  EXPECT_EQ(ch.state->lock_bytes, 40000u + 2048 - 1024);
  EXPECT_EQ(ch.Feed(3, 2048), 2048u);
  EXPECT_EQ(ch.state->write_offset, 0u);
}

// After an underrun the device plays `kept` bytes of the sound it had, then
// half a buffer of silence from `from`.
void ExpectSilentHalfBuffer(test::VirtualSoundScope& scope, Channel& ch, uint32_t from, uint32_t kept) {
  EXPECT_EQ(ch.track.underrun, 1u);
  // An underrun moves the write offset half the 106496-byte buffer past `from`. 400 ms at 176400
  // bytes a second is 70560 bytes.
  EXPECT_EQ(ch.state->write_offset, (from + 53248) % 106496);
  uint64_t before = VirtualSoundPlayedBytes(0);
  SetVirtualSoundStalled(false);
  scope.clock.Advance(400);  // 70560 bytes
  std::vector<uint8_t> played = VirtualSoundPlayed(0);
  ASSERT_EQ(played.size(), before + 70560);
  for (uint32_t i = 0; i < kept + 53248; ++i) ASSERT_EQ(played[before + i], i < kept ? 5 : 0) << i;
}

TEST(DirectSound, LongServiceGapIsAnUnderrun) {
  test::VirtualSoundScope scope;
  Channel ch;
  ch.StartAndHoldAt(5, 20000);
  ch.state->write_offset = 30000;
  // Only 539 ms pass between services. The next 540 ms reach max_service_gap and count as an
  // underrun, with nothing left to play after the cursor at 20000.
  scope.clock.Advance(539);
  ch.track.ops.is_ready(&ch.track);
  EXPECT_EQ(ch.track.underrun, 0u);
  scope.clock.Advance(540);
  ch.track.ops.is_ready(&ch.track);
  ExpectSilentHalfBuffer(scope, ch, 20000, 0);
}

TEST(DirectSound, NinetyPercentFreeIsAnUnderrunBehindTheSoundStillToPlay) {
  test::VirtualSoundScope scope;
  Channel ch;
  ch.StartAndHoldAt(5, 100000);
  ch.state->write_offset = 100000 - 95846 - 1023;  // free - gap just under 90 %
  ch.state->lock_bytes = 0;
  EXPECT_EQ(ch.track.ops.is_ready(&ch.track), 1);
  EXPECT_EQ(ch.track.underrun, 0u);
  // Four bytes further back, the free space beyond the gap exceeds behind_bytes. The sound left
  // runs from the cursor at 100000 round the end to data_end: 106496 - 100000 + 3126 = 9622 bytes.
  const uint32_t data_end = 100000 - 95846 - 1024 - 4;
  ch.state->write_offset = data_end;
  EXPECT_EQ(ch.track.ops.is_ready(&ch.track), 1);
  ExpectSilentHalfBuffer(scope, ch, data_end, 106496 - 95846 - 1024 - 4);
}

TEST(DirectSound, StarvedBufferPlaysSilenceNotOldSound) {
  test::VirtualSoundScope scope;
  Channel ch;
  ASSERT_EQ(ch.track.ops.is_ready(&ch.track), 1);
  ch.Feed(9, 106496);
  scope.clock.Advance(100);
  ASSERT_EQ(ch.track.ops.is_ready(&ch.track), 1);
  ch.Feed(4, 1000);  // the last data: the rest of the grant is silenced
  scope.clock.Advance(700);
  std::vector<uint8_t> played = VirtualSoundPlayed(0);
  ASSERT_GT(played.size(), 106496u + 1000u + 1000u);
  EXPECT_EQ(played[106496], 4);
  EXPECT_EQ(played[106496 + 1000], 0);
  // After the last 1000 bytes the device plays zeros, and none of the 9s from the earlier lap
  // return.
  EXPECT_TRUE(std::none_of(played.begin() + 106496 + 1000, played.end(), [](uint8_t b) { return b == 9; }));
}

TEST(DirectSound, PauseResumeAndSwitchOffOn) {
  test::VirtualSoundScope scope;
  Channel ch;
  ASSERT_EQ(ch.track.ops.is_ready(&ch.track), 1);
  ch.Feed(9, 106496);
  scope.clock.Advance(100);
  // set_paused returns the state it set. No bytes play while paused, and is_ready reports 0.
  EXPECT_EQ(ch.track.ops.set_paused(&ch.track, 1), 1);
  EXPECT_EQ(ch.track.ops.is_ready(&ch.track), 0);
  uint64_t at_pause = VirtualSoundPlayedBytes(0);
  scope.clock.Advance(1000);
  EXPECT_EQ(VirtualSoundPlayedBytes(0), at_pause);
  EXPECT_EQ(ch.track.ops.set_paused(&ch.track, 0), 0);
  EXPECT_EQ(ch.state->playing, 1u);
  scope.clock.Advance(10);
  EXPECT_GT(VirtualSoundPlayedBytes(0), at_pause);
  // Switching off stops the buffer. Switching on rewinds the write offset to 0 and asks for a full
  // pre-fill again before playing.
  EXPECT_EQ(ch.track.ops.set_on(&ch.track, 0), 0);
  EXPECT_EQ(ch.track.ops.is_ready(&ch.track), 0);
  EXPECT_EQ(SoundBufferStatus(ch.state->buffer), 0u);
  EXPECT_EQ(ch.track.ops.set_on(&ch.track, 1), 1);
  EXPECT_EQ(ch.state->playing, 0u);
  EXPECT_EQ(ch.state->write_offset, 0u);
  EXPECT_EQ(ch.state->lock_bytes, ch.state->prefill_bytes);
  uint64_t at_off = VirtualSoundPlayedBytes(0);
  ASSERT_EQ(ch.track.ops.is_ready(&ch.track), 1);
  ch.Feed(6, 106496);
  scope.clock.Advance(10);
  std::vector<uint8_t> played = VirtualSoundPlayed(0);
  ASSERT_GT(played.size(), at_off);
  EXPECT_EQ(played[at_off], 6) << "play starts again at the buffer's start";
}

TEST(DirectSound, LostBufferIsRestoredAndTheLockRetried) {
  test::VirtualSoundScope scope;
  Channel ch;
  ASSERT_EQ(ch.track.ops.is_ready(&ch.track), 1);
  LoseVirtualSoundBuffers(2);
  uint32_t before = scope.clock.SystemMilliseconds();
  EXPECT_EQ(ch.Feed(1, 106496), 106496u);
  // Each lost-buffer event costs a restore and a 10 ms wait on the clock before the lock is
  // retried.
  EXPECT_EQ(scope.clock.SystemMilliseconds() - before, 20u) << "two waits of 10 ms";
  EXPECT_EQ(ch.state->playing, 1u);
}

TEST(DirectSound, PanAndVolumeValues) {
  // Pan maps 0 to 0x10000 onto -10000 to 10000, with both 0x7FFF and 0x8000 centred. Attenuation
  // is 0 from 0x7FFF up and -10000 at 0.
  EXPECT_EQ(DirectSoundPan(0x8000), 0);
  EXPECT_EQ(DirectSoundPan(0), -10000);
  EXPECT_EQ(DirectSoundPan(0x10000), 10000);
  EXPECT_EQ(DirectSoundPan(0x7FFF), 0);
  EXPECT_EQ(DirectSoundPan(0x4000), -5000);
  EXPECT_EQ(DirectSoundAttenuation(0x4000), -1003);
  EXPECT_EQ(DirectSoundAttenuation(0x7FFF), 0);
  EXPECT_EQ(DirectSoundAttenuation(0x9000), 0);
  EXPECT_EQ(DirectSoundAttenuation(0), -10000);
  test::VirtualSoundScope scope;
  Channel ch;
  EXPECT_EQ(ch.state->volume, 0x7FFFu);
  EXPECT_EQ(ch.state->pan, 0x7FFFu);
  // The setters clamp: volume stops at 0x7FFF and pan at 0x10000.
  ch.track.ops.set_volume(&ch.track, 0x8000);
  EXPECT_EQ(ch.state->volume, 0x7FFFu);
  ch.track.ops.set_pan(&ch.track, 0x18000);
  EXPECT_EQ(ch.state->pan, 0x10000u);
  const int32_t speakers[3] = {1, 2, 3}, volumes[3] = {0x7FFF, 0x4000, 0};
  // Speaker numbers are 1-based: speaker 2's 0x4000 lands in channel_attenuations[1], and speaker
  // 3's 0 lands in [2].
  ch.track.ops.set_channel_volumes(&ch.track, speakers, volumes, 3);
  EXPECT_EQ(ch.state->channel_attenuations[1], -1003);
  EXPECT_EQ(ch.state->channel_attenuations[2], -10000);
}

TEST(DirectSound, NoDeviceFailsTheOpenAndGivesTheAcquisitionBack) {
  test::VirtualSoundScope scope;
  SetVirtualSoundMissing(true);
  AudioTrack track{};
  // With no device the open fails and gives the driver acquisition back, leaving the use count at
  // 0.
  EXPECT_EQ(OpenDirectSoundChannel(&track, 44100, 16, 2, 0, DriverMovie(100, 30, 1)), 0);
  EXPECT_EQ(DirectSoundUseCount(), 0u);
  EXPECT_FALSE(DirectSoundWorks());
}

}  // namespace
}  // namespace dova
