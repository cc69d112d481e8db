/*
 * Keeps the installed sound driver's selector and the open function it returned, and counts opened
 * sound tracks so the selector cannot be swapped once any has opened.
 */
#include <atomic>

#include "core/audio_track.h"

namespace dova {
namespace {
SoundSelector g_selector = nullptr;
SoundOpenFunction g_open = nullptr;
std::atomic<int> g_opened_sound_tracks{0};
}  // namespace

int InstallSoundDriver(SoundSelector selector, void* application_value) {
  if (!selector) return 0;
  if (g_selector && g_selector != selector && g_opened_sound_tracks.load() != 0) return 0;
  g_selector = selector;
  // A selector that returns null leaves the earlier open function in place, so the result is 1
  // whenever any selector so far supplied one.
  if (SoundOpenFunction open = selector(application_value)) g_open = open;
  return g_open ? 1 : 0;
}

SoundOpenFunction CurrentSoundOpen() { return g_open; }

void CountOpenedSoundTrack() { g_opened_sound_tracks += 1; }

}  // namespace dova
