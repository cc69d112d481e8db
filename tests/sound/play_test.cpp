// A movie with two tracks (one of them 8-bit) played end to end through one
// driver on the virtual device and a manual clock: each channel plays the
// track's decoded sound, in step with the pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>

#include "core/frame_cycle.h"
#include "core/open_movie.h"
#include "core/seek.h"
#include "core/sound_feed.h"
#include "core/surface_copy.h"
#include "core/timing.h"
#include "format/container_layout.h"
#include "platform/sound_mixer.h"
#include "sound/sound_drivers.h"
#include "sound_fixture.h"
#include "support/movie_fixture.h"

namespace dova {
namespace {

#ifdef DOVA_PLAY_WAVE_OUT
constexpr SoundSelector kSelector = WaveOutSelector;
#else
constexpr SoundSelector kSelector = DirectSoundSelector;
#endif

constexpr uint32_t kFrames = 60, kFps = 30;

TEST(PlayWithSound, ChannelsPlayTheDecodedSoundInStepWithThePictures) {
  test::VirtualSoundScope scope;
  ASSERT_EQ(InstallSoundDriver(kSelector, nullptr), 1);
  test::SoundMovie sound = test::MakeSoundMovie(
      {{22050, 2, true, 0, 440}, {11025, 1, false, 1, 300}}, kFrames, kFps);
  test::TempFile file(sound.bytes);
  const uint32_t ids[2] = {0, 1};
  PresetTracks(2, ids);
  Movie* m = OpenMovie(file.path().c_str(), kKeepTrackRequest);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->selected_track_count, 2u);
  const uint32_t rates[2] = {22050, 11025}, frame_bytes[2] = {4, 1};
  std::vector<uint8_t> surface(m->width * m->height * 4);
  int64_t worst_offset[2] = {0, 0};
  for (;;) {
    while (NotYetDue(m)) scope.clock.Advance(1);
    ASSERT_EQ(DecodeFrame(m), 0);
    ConvertToSurface(m, surface.data(), m->width * 4, m->height, 0, 0, 3);
    // The sound playing as frame n appears, against frame n's time.
    for (int c = 0; c < 2; ++c) {
      int64_t played = static_cast<int64_t>(VirtualSoundPlayedBytes(c) / frame_bytes[c]);
      int64_t due = int64_t{m->current_frame - 1} * rates[c] / kFps;
      if (std::llabs(played - due) > std::llabs(worst_offset[c])) worst_offset[c] = played - due;
      EXPECT_LE(std::llabs(played - due), rates[c] / kFps) << "frame " << m->current_frame << " channel " << c;
    }
    if (m->current_frame == m->frame_count) break;
    if (m->current_frame == 20) {
      // A pause: sound and pictures stop together and go on together.
      EXPECT_EQ(PausePlayback(m, 1), 1);
      for (int i = 0; i < 300; ++i) {
        scope.clock.Advance(1);
        NotYetDue(m);
      }
      EXPECT_EQ(PausePlayback(m, 0), 0);
    }
    AdvanceFrame(m);
  }
  // Let the last sound play out before closing.
  for (int i = 0; i < 150; ++i) {
    scope.clock.Advance(10);
    NotYetDue(m);
  }
  EXPECT_EQ(m->sound_skips, 0u);
  CloseMovie(m);
  std::printf("audio/video offset, worst over %u frames: %lld and %lld samples (%.1f and %.1f ms)\n", kFrames,
              static_cast<long long>(worst_offset[0]), static_cast<long long>(worst_offset[1]),
              1000.0 * static_cast<double>(worst_offset[0]) / rates[0],
              1000.0 * static_cast<double>(worst_offset[1]) / rates[1]);

  const std::vector<uint8_t> expected[2] = {test::BytesOf(sound.pcm[0]), test::EightBitOf(sound.pcm[1])};
  const uint8_t silence[2] = {0x00, 0x80};
  for (int c = 0; c < 2; ++c) {
    std::vector<uint8_t> played = VirtualSoundPlayed(c);
    ASSERT_GE(played.size(), expected[c].size()) << "channel " << c;
    auto differ = std::mismatch(expected[c].begin(), expected[c].end(), played.begin());
    EXPECT_EQ(differ.first, expected[c].end())
        << "channel " << c << " differs at byte " << (differ.first - expected[c].begin()) << " of "
        << expected[c].size();
    EXPECT_TRUE(std::all_of(played.begin() + static_cast<long>(expected[c].size()), played.end(),
                            [&](uint8_t b) { return b == silence[c]; }))
        << "channel " << c;
  }
}

TEST(PlayWithSound, UnderrunIsCountedAndTheSoundRestarts) {
  test::VirtualSoundScope scope;
  ASSERT_EQ(InstallSoundDriver(kSelector, nullptr), 1);
  test::SoundMovie sound = test::MakeSoundMovie({{22050, 2, true, 0, 440}}, 150, kFps);
  test::TempFile file(sound.bytes);
  Movie* m = OpenMovie(file.path().c_str(), 0);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->selected_track_count, 1u);
  std::vector<uint8_t> surface(m->width * m->height * 4);
  for (;;) {
    while (NotYetDue(m)) scope.clock.Advance(1);
    DecodeFrame(m);
    ConvertToSurface(m, surface.data(), m->width * 4, m->height, 0, 0, 3);
    if (m->current_frame == m->frame_count) break;
    if (m->current_frame == 30) {
      // A long stall of the whole player: the device plays everything it had.
      for (int i = 0; i < 200; ++i) {
        scope.clock.Advance(10);
        AudioTrack* t = &m->tracks[0];
        LockClient(&m->sound_client);
        t->ops.is_ready(t);
        UnlockClient(&m->sound_client);
      }
    }
    AdvanceFrame(m);
  }
  EXPECT_EQ(m->sound_skips, 1u);
  EXPECT_EQ(m->sound_on, 1u);
  CloseMovie(m);
  uint64_t played = 0;
  for (uint32_t c = 0; c < VirtualSoundChannelCount(); ++c) played += VirtualSoundPlayedBytes(c);
  EXPECT_GT(played, 4u * 22050 * 4) << "sound went on after the restart";
}

TEST(PlayWithSound, PauseAndAdvanceWhileTheSoundIsServiced) {
  test::VirtualSoundScope scope;
  ASSERT_EQ(InstallSoundDriver(kSelector, nullptr), 1);
  test::SoundMovie sound = test::MakeSoundMovie({{22050, 2, true, 0, 440}}, 60, kFps);
  test::TempFile file(sound.bytes);
  Movie* m = OpenMovie(file.path().c_str(), 0);
  ASSERT_NE(m, nullptr);
  // A second servicing thread, as busy as can be, besides the sound service.
  std::atomic<bool> stop{false};
  std::thread service([&] {
    while (!stop) ServiceSoundChannels(m);
  });
  for (int i = 0; i < 50; ++i) {
    DecodeFrame(m);
    PausePlayback(m, 1);
    scope.clock.Advance(5);
    PausePlayback(m, 0);
    scope.clock.Advance(28);
    AdvanceFrame(m);
  }
  stop = true;
  service.join();
  EXPECT_EQ(m->current_frame, 51u);
  CloseMovie(m);
}

// True when the sound just played (the last bytes recorded of the newest
// channel) is the track's sound within one frame of `due` sample frames.
bool PlayingNear(const std::vector<uint8_t>& pcm, uint64_t due, uint64_t tolerance) {
  const uint32_t channels = VirtualSoundChannelCount();
  std::vector<uint8_t> played = VirtualSoundPlayed(channels - 1);
  const size_t window = 64;
  if (played.size() < window) return due <= tolerance;
  const uint64_t end_frame = due + tolerance, start_frame = due > tolerance ? due - tolerance : 0;
  for (uint64_t f = start_frame; f <= end_frame && 4 * f <= pcm.size(); ++f)
    if (4 * f >= window && std::equal(played.end() - window, played.end(), pcm.begin() + 4 * f - window)) return true;
  return false;
}

TEST(PlayWithSound, SecondRoundStaysInStep) {
  test::VirtualSoundScope scope;
  ASSERT_EQ(InstallSoundDriver(kSelector, nullptr), 1);
  test::SoundMovie sound = test::MakeSoundMovie({{22050, 2, true, 0, 440}}, 45, kFps);
  const std::vector<uint8_t> pcm = test::BytesOf(sound.pcm[0]);
  test::TempFile file(sound.bytes);
  Movie* m = OpenMovie(file.path().c_str(), 0);
  ASSERT_NE(m, nullptr);
  std::vector<uint8_t> surface(m->width * m->height * 4);
  for (int round = 1; round <= 2; ++round) {
    for (;;) {
      while (NotYetDue(m)) scope.clock.Advance(1);
      DecodeFrame(m);
      ConvertToSurface(m, surface.data(), m->width * 4, m->height, 0, 0, 3);
      if (m->current_frame > 1) {
        EXPECT_TRUE(PlayingNear(pcm, uint64_t{m->current_frame - 1} * 22050 / kFps, 22050 / kFps))
            << "round " << round << " frame " << m->current_frame;
      }
      AdvanceFrame(m);
      if (m->current_frame == 1) break;
    }
  }
  CloseMovie(m);
}

TEST(PlayWithSound, AfterASeekTheTrackPlaysOnFromTheTargetsTimeWithoutAGap) {
  test::VirtualSoundScope scope;
  ASSERT_EQ(InstallSoundDriver(kSelector, nullptr), 1);
  test::SoundMovie sound = test::MakeSoundMovie({{22050, 2, true, 0, 440}}, 90, kFps);
  const std::vector<uint8_t> pcm = test::BytesOf(sound.pcm[0]);
  // Frame 31 marked a key frame too.
  sound.bytes[FrameIndexOffset(1) + 4 * 30] |= kKeyFrameBit;
  test::TempFile file(sound.bytes);
  // Back from frame 60 to 20 (decoding from the first frame), forward from
  // 20 to 25 (on from the picture shown), back onto key frame 31 (its sound
  // comes from packets before the key frame), to frame 2 (the sound of frame
  // 1's lead) and into the last ¾ s, where the packets carry no more sound;
  // from memory and streamed through a small read-ahead ring.
  struct Case {
    uint32_t from, to;
    bool streamed;
  };
  for (auto [from, to, streamed] :
       {Case{60, 20, false}, {20, 25, true}, {60, 31, false}, {60, 31, true}, {10, 2, false}, {30, 80, true}}) {
    SCOPED_TRACE("from frame " + std::to_string(from) + " to " + std::to_string(to) +
                 (streamed ? ", streamed" : ""));
    if (streamed) PresetReadAhead(16384);
    Movie* m = OpenMovie(file.path().c_str(), streamed ? kUseReadAhead : kPreload);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->file_image == nullptr, streamed);
    ASSERT_EQ(m->selected_track_count, 1u);
    uint32_t channel = 0;
    uint64_t played_before = 0;
    std::vector<uint8_t> surface(m->width * m->height * 4);
    for (bool seeked = false;;) {
      while (NotYetDue(m)) scope.clock.Advance(1);
      DecodeFrame(m);
      ConvertToSurface(m, surface.data(), m->width * 4, m->height, 0, 0, 3);
      if (m->current_frame == m->frame_count) break;
      if (m->current_frame == from && !seeked) {
        seeked = true;
        channel = VirtualSoundChannelCount() - 1;
        played_before = VirtualSoundPlayedBytes(channel);
        EXPECT_EQ(SeekFrame(m, to, 10000).frame, to);
        continue;
      }
      AdvanceFrame(m);
    }
    PlayOutSound(m);
    EXPECT_EQ(m->sound_skips, 0u);
    CloseMovie(m);
    // A driver that reopens its device plays on a new channel.
    std::vector<uint8_t> after;
    if (VirtualSoundChannelCount() - 1 > channel) {
      after = VirtualSoundPlayed(VirtualSoundChannelCount() - 1);
    } else {
      std::vector<uint8_t> all = VirtualSoundPlayed(channel);
      after.assign(all.begin() + static_cast<long>(played_before), all.end());
    }
    // Exactly what a plain playback plays from the target's picture on.
    const uint64_t at = uint64_t{to - 1} * 22050 / kFps * 4;
    ASSERT_LT(at, pcm.size());
    ASSERT_GE(after.size(), pcm.size() - at);
    auto differ = std::mismatch(pcm.begin() + static_cast<long>(at), pcm.end(), after.begin());
    EXPECT_EQ(differ.first, pcm.end()) << "differs at byte " << (differ.first - pcm.begin() - static_cast<long>(at))
                                       << " of " << pcm.size() - at;
    EXPECT_TRUE(std::all_of(after.begin() + static_cast<long>(pcm.size() - at), after.end(),
                            [](uint8_t b) { return b == 0; }));
  }
}

}  // namespace
}  // namespace dova
