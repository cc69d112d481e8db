// The player on the virtual sound device: a movie that plays to its end is
// heard to its end before the player closes it. As fast as it can (/F), the
// pictures end long before the sound: all of the sound must still be heard.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/sound_mixer.h"
#include "platform/ui.h"
#include "platform/window.h"
#include "player/options.h"
#include "player/player.h"
#include "sound/sound_drivers.h"
#include "sound_fixture.h"
#include "support/memory_output.h"
#include "support/movie_fixture.h"

namespace dova {
namespace {

TEST(PlayerSound, TheLastSoundPlaysOutBeforeTheMovieCloses) {
  test::VirtualSoundScope scope;
  SelectWindowSystem(WindowSystem::kHeadless);
  test::SoundMovie sound = test::MakeSoundMovie({{22050, 2, true, 0, 440}}, 45, 30);
  test::TempFile file(sound.bytes);
  PlayerServices services;
  services.output = &MemoryOutput();
  services.install_sound = [](bool waveout) { InstallSoundDriver(waveout ? WaveOutSelector : DirectSoundSelector, nullptr); };
  OptionSources sources;
  sources.command_line = file.path() + " /Z /F";
  sources.screen_width = 1024;
  sources.screen_height = 768;
  PlayerOptions options;
  std::string names;
  ASSERT_TRUE(ReadOptions(sources, &options, &names));
  ASSERT_EQ(RunPlayer(options, names, services), 0);
  DropUiMessages();
  SelectWindowSystem(WindowSystem::kAuto);

  const std::vector<uint8_t> expected = test::BytesOf(sound.pcm[0]);
  ASSERT_GE(VirtualSoundChannelCount(), 1u);
  std::vector<uint8_t> played = VirtualSoundPlayed(VirtualSoundChannelCount() - 1);
  ASSERT_GE(played.size(), expected.size());
  auto differ = std::mismatch(expected.begin(), expected.end(), played.begin());
  EXPECT_EQ(differ.first, expected.end()) << "differs at byte " << (differ.first - expected.begin()) << " of "
                                          << expected.size();
}

}  // namespace
}  // namespace dova
