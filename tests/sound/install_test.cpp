// Choosing the process's sound driver. The cases run in order in one process:
// a failing selector first, then a driver that opens tracks, then the refusal
// to change it.
#include <gtest/gtest.h>

#include "core/open_movie.h"
#include "platform/sound_mixer.h"
#include "sound/sound_drivers.h"
#include "sound_fixture.h"
#include "support/movie_fixture.h"

namespace dova {
namespace {

TEST(InstallSoundDriver, FailingSelectorLeavesNoDriverAndANote) {
  test::VirtualSoundScope scope;
  SetVirtualSoundMissing(true);
  testing::internal::CaptureStderr();
  EXPECT_EQ(InstallSoundDriver(DirectSoundSelector, nullptr), 0);
  EXPECT_EQ(InstallSoundDriver(WaveOutSelector, nullptr), 0);
  std::string note = testing::internal::GetCapturedStderr();
  EXPECT_EQ(CurrentSoundOpen(), nullptr);
  EXPECT_FALSE(SoundDeviceOpened());
  EXPECT_EQ(note, "No sound device (the virtual sound device is switched off); playing without sound.\n");
  EXPECT_EQ(InstallSoundDriver(nullptr, nullptr), 0);

  // Without a driver a movie with sound opens and plays silent.
  test::SoundMovie sound = test::MakeSoundMovie({{}}, 10, 30);
  test::TempFile file(sound.bytes);
  Movie* m = OpenMovie(file.path().c_str(), 0);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->selected_track_count, 0u);
  CloseMovie(m);
}

TEST(InstallSoundDriver, OtherSelectorRefusedOnceATrackWasOpened) {
  test::VirtualSoundScope scope;
  ASSERT_EQ(InstallSoundDriver(WaveOutSelector, nullptr), 1);
  EXPECT_TRUE(SoundDeviceOpened());
  ASSERT_EQ(InstallSoundDriver(DirectSoundSelector, nullptr), 1) << "no track opened yet: the choice may change";
  SoundOpenFunction chosen = CurrentSoundOpen();
  test::SoundMovie sound = test::MakeSoundMovie({{}}, 10, 30);
  test::TempFile file(sound.bytes);
  Movie* m = OpenMovie(file.path().c_str(), 0);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->selected_track_count, 1u);
  CloseMovie(m);
  EXPECT_EQ(InstallSoundDriver(WaveOutSelector, nullptr), 0);
  EXPECT_EQ(CurrentSoundOpen(), chosen);
  EXPECT_EQ(InstallSoundDriver(DirectSoundSelector, nullptr), 1) << "the same selector again";
  SetVirtualSoundMissing(true);
  EXPECT_EQ(InstallSoundDriver(DirectSoundSelector, nullptr), 1) << "a failing call keeps the earlier open function";
  EXPECT_EQ(CurrentSoundOpen(), chosen);
}

}  // namespace
}  // namespace dova
