// The queued-buffer driver on the virtual device, on a manual clock.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/sound_mixer.h"
#include "sound/sound_levels.h"
#include "sound/wave_out_driver.h"
#include "sound_fixture.h"

namespace dova {
namespace {

using test::DriverMovie;

// Opens a wave-out channel on a zeroed track for a movie of `frames` frames at 30/1 fps, and keeps
// the driver's state so tests can read its sizes and flags.
struct Channel {
  AudioTrack track{};
  WaveOutChannel* state = nullptr;
  explicit Channel(uint32_t rate = 44100, uint32_t bits = 16, uint32_t channels = 2, uint32_t frames = 3000) {
    EXPECT_EQ(OpenWaveOutChannel(&track, rate, bits, channels, 0, DriverMovie(frames, 30, 1)), 1);
    state = WaveOutStateOf(&track);
  }
  ~Channel() {
    // A failed open leaves close_channel unset, so the destructor only closes a channel that was
    // really opened.
    if (track.ops.close_channel) track.ops.close_channel(&track);
  }
  // One hand-over of `bytes` bytes of `value`; the buffer that took it.
  int Feed(uint8_t value, uint32_t bytes) {
    // Returns -1 when the driver will take nothing; otherwise it returns the index of the buffer
    // that received the data.
    if (!track.ops.is_ready(&track)) return -1;
    uint8_t* dst = nullptr;
    uint32_t length = 0;
    EXPECT_EQ(track.ops.lock_buffer(&track, &dst, &length), 1);
    EXPECT_EQ(length, state->buffer_bytes);
    // Read before the commit, while the lock still names the buffer that is being filled.
    int index = state->locked_index;
    std::memset(dst, value, bytes);
    // Only `bytes` of the locked buffer are handed over, so a short last piece plays just its own
    // length.
    track.ops.commit_buffer(&track, bytes);
    return index;
  }
};

TEST(WaveOut, SizesFollowTheFormat) {
  test::VirtualSoundScope scope;
  struct Case {
    uint32_t rate, bits, channels, buffer_bytes, start_bytes, min_chunk;
  } cases[] = {{44100, 16, 2, 11040, 88224, 11040},
               {44100, 16, 1, 5536, 44128, 5536},
               {22050, 16, 2, 5536, 44128, 5536},
               {22050, 16, 1, 2784, 22080, 2784},
               {22050, 8, 1, 1408, 11040, 2816}};
  // The minimum chunk equals the buffer size in every case except 8-bit mono, where it is twice
  // the buffer.
  for (const Case& c : cases) {
    Channel ch(c.rate, c.bits, c.channels);
    EXPECT_EQ(ch.state->buffer_bytes, c.buffer_bytes) << c.rate << " " << c.bits << " " << c.channels;
    EXPECT_EQ(ch.state->start_bytes, c.start_bytes) << c.rate;
    EXPECT_EQ(ch.track.ring.min_chunk, c.min_chunk) << c.rate;
    EXPECT_EQ(ch.track.channel_on, 1u);
  }
  // A movie of 10 frames at 30 per second has a third of a second of sound:
  // the device starts when all of it is queued.
  Channel short_movie(44100, 16, 2, 10);
  // 10 frames at 30 fps last a third of a second, which is 44100 * 4 / 3 = 58800 bytes. That is
  // less than the usual 88224, so the start amount becomes the whole sound.
  EXPECT_EQ(short_movie.state->start_bytes, 58800u);
}

TEST(WaveOut, BuffersGoInOrderAndStartOnceHalfASecondIsQueued) {
  test::VirtualSoundScope scope;
  Channel ch;
  // Seven full buffers are 77280 bytes, below the 88224 start amount, so advancing the clock plays
  // nothing yet.
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(ch.Feed(static_cast<uint8_t>(i + 1), 11040), i);
    scope.clock.Advance(100);
    EXPECT_EQ(VirtualSoundPlayedBytes(0), 0u) << "buffer " << i << " is only held";
  }
  EXPECT_EQ(ch.state->started, 0u);
  EXPECT_EQ(ch.Feed(8, 11040), 7);  // 88320 bytes >= 88224
  EXPECT_EQ(ch.state->started, 1u);
  scope.clock.Advance(100);  // 4410 frames of 4 bytes
  std::vector<uint8_t> played = VirtualSoundPlayed(0);
  ASSERT_EQ(played.size(), 4410u * 4);
  // The first 11040 bytes come from buffer 0 (value 1) and the rest of the 17640 from buffer 1
  // (value 2), so the buffers play in the order they were queued.
  for (size_t i = 0; i < played.size(); ++i) ASSERT_EQ(played[i], i < 11040 ? 1 : 2) << i;
}

TEST(WaveOut, ShortBufferPlaysItsLengthAndUnderrunRestartsAtBufferZero) {
  test::VirtualSoundScope scope;
  Channel ch;
  for (int i = 0; i < 8; ++i) ch.Feed(0x11, 11040);
  EXPECT_EQ(ch.Feed(0x22, 100), 8);
  // 2000 ms is far longer than the roughly half second queued, so the device runs dry.
  scope.clock.Advance(2000);
  // The 100-byte buffer plays only its committed 100 bytes, not its full 11040.
  EXPECT_EQ(VirtualSoundPlayedBytes(0), 8u * 11040 + 100);
  EXPECT_EQ(ch.track.underrun, 0u);
  // The underrun is counted on the next hand-over, which also resets filling to buffer 0 and
  // clears started.
  EXPECT_EQ(ch.Feed(0x33, 11040), 0) << "after running dry the next buffer is buffer 0";
  EXPECT_EQ(ch.track.underrun, 1u);
  EXPECT_EQ(ch.state->started, 0u);
  scope.clock.Advance(500);
  EXPECT_EQ(VirtualSoundPlayedBytes(0), 8u * 11040 + 100) << "filling again before the restart";
}

TEST(WaveOut, SoundShorterThanTheStartAmountStillStarts) {
  test::VirtualSoundScope scope;
  Channel ch(44100, 16, 2, 10);  // 58800 bytes in the whole movie
  for (int i = 0; i < 5; ++i) ch.Feed(1, 11040);
  EXPECT_EQ(ch.state->started, 0u);
  // 5 * 11040 + 3600 = 58800 bytes, the whole movie, so this last piece reaches the start amount.
  ch.Feed(2, 3600);  // the last piece, shorter than a buffer
  EXPECT_EQ(ch.state->started, 1u);
  scope.clock.Advance(1000);
  EXPECT_EQ(VirtualSoundPlayedBytes(0), 5u * 11040 + 3600);
}

TEST(WaveOut, AStalledDeviceFillsAllBuffersThenRefuses) {
  test::VirtualSoundScope scope;
  Channel ch;
  SetVirtualSoundStalled(true);
  // A stalled device consumes nothing, so all 16 buffers fill in order before is_ready turns
  // false.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(ch.Feed(1, 11040), i);
  EXPECT_EQ(ch.track.ops.is_ready(&ch.track), 0);
  scope.clock.Advance(5000);
  EXPECT_EQ(ch.track.ops.is_ready(&ch.track), 0);
  EXPECT_EQ(ch.track.underrun, 0u);
  SetVirtualSoundStalled(false);
  // One buffer is 11040 bytes at 176400 bytes per second, about 62.6 ms, so 63 ms plays buffer 0
  // and frees it.
  scope.clock.Advance(63);  // a little more than one buffer
  EXPECT_EQ(ch.Feed(2, 11040), 0) << "the played buffer is free again";
}

TEST(WaveOut, PauseSwitchAndCloseStates) {
  test::VirtualSoundScope scope;
  Channel ch;
  for (int i = 0; i < 8; ++i) ch.Feed(1, 11040);
  EXPECT_EQ(ch.track.ops.set_paused(&ch.track, 1), 1);
  EXPECT_EQ(ch.track.ops.is_ready(&ch.track), 0);
  scope.clock.Advance(300);
  EXPECT_EQ(VirtualSoundPlayedBytes(0), 0u) << "a paused device plays nothing";
  EXPECT_EQ(ch.track.ops.set_paused(&ch.track, 0), 0);
  scope.clock.Advance(10);
  // 10 ms at 44100 Hz is 441 frames of 4 bytes.
  EXPECT_EQ(VirtualSoundPlayedBytes(0), 441u * 4);
  EXPECT_EQ(ch.track.ops.set_on(&ch.track, 0), 0);
  EXPECT_EQ(ch.track.ops.is_ready(&ch.track), 0);
  EXPECT_EQ(ch.track.ops.set_on(&ch.track, 0), 0) << "already off";
  EXPECT_EQ(ch.track.ops.set_on(&ch.track, 1), 1);
  EXPECT_EQ(ch.Feed(1, 11040), 0) << "a switched-on channel starts filling at buffer 0";
  EXPECT_EQ(ch.state->started, 0u);
}

TEST(WaveOut, VolumeAndPanMapOntoTheDevice) {
  test::VirtualSoundScope scope;
  Channel ch;
  EXPECT_EQ(ch.state->device_volume, 0x7FFFu);
  EXPECT_EQ(ch.state->device_pan, 0x7FFFu);
  // Volume maps to half the device range: 0x10000 gives 0x7FFF, 0x8000 gives 0x3FFF and 0 gives 0.
  ch.track.ops.set_volume(&ch.track, 0x10000);
  EXPECT_EQ(ch.state->device_volume, 0x7FFFu);
  EXPECT_EQ(WaveOutVolumeWord(0x7FFF, 0x7FFF), 0x7FFF7FFFu);
  ch.track.ops.set_volume(&ch.track, 0);
  EXPECT_EQ(ch.state->device_volume, 0u);
  EXPECT_EQ(WaveOutDeviceVolume(0x8000), 0x3FFFu);
  ch.track.ops.set_pan(&ch.track, 0);
  EXPECT_EQ(ch.state->device_pan, 0u);
  EXPECT_EQ(WaveOutVolumeWord(0x7FFF, 0), 0x00007FFFu) << "left only";
  // Pan 0x20000 maps to device pan 0x10000, fully right. The volume word keeps left in its low 16
  // bits and right in its high 16 bits; 0xC000 halves the left side to 0x3FFF.
  ch.track.ops.set_pan(&ch.track, 0x20000);
  EXPECT_EQ(ch.state->device_pan, 0x10000u);
  EXPECT_EQ(WaveOutVolumeWord(0x7FFF, 0x10000), 0x7FFF0000u) << "right only";
  EXPECT_EQ(WaveOutVolumeWord(0x7FFF, 0xC000), 0x7FFF3FFFu);
}

TEST(WaveOut, ASwitchedOffAndOnChannelKeepsTheVolumeSet) {
  test::VirtualSoundScope scope;
  Channel ch;
  int32_t left = 0, right = 0;
  ASSERT_TRUE(VirtualSoundGains(0, &left, &right));
  EXPECT_EQ(left, kUnityGain) << "a device nobody set a level on plays at its full level";
  ch.track.ops.set_volume(&ch.track, 0x8000);
  ASSERT_TRUE(VirtualSoundGains(0, &left, &right));
  const int32_t set_left = left;
  EXPECT_LT(set_left, kUnityGain / 2);
  ch.track.ops.set_on(&ch.track, 0);
  ASSERT_EQ(ch.track.ops.set_on(&ch.track, 1), 1);
  // Switching on again opens a second virtual channel (index 1), which must receive the volume set
  // before the switch.
  ASSERT_EQ(VirtualSoundChannelCount(), 2u);
  ASSERT_TRUE(VirtualSoundGains(1, &left, &right));
  EXPECT_EQ(left, set_left);
  EXPECT_EQ(right, set_left);
}

TEST(WaveOut, NoDeviceFailsTheOpenAndHoldsNothing) {
  test::VirtualSoundScope scope;
  // With no device the open returns 0 and leaves no driver state and no virtual channel.
  SetVirtualSoundMissing(true);
  AudioTrack track{};
  EXPECT_EQ(OpenWaveOutChannel(&track, 44100, 16, 2, 0, DriverMovie(100, 30, 1)), 0);
  EXPECT_EQ(track.driver_state, nullptr);
  EXPECT_EQ(VirtualSoundChannelCount(), 0u);
}

}  // namespace
}  // namespace dova
