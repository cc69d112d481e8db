// A sound driver for tests: channels that take whatever they are given into
// a buffer, with switches the test can read and set.
#pragma once
#include <cstdint>
#include <vector>

#include "core/audio_track.h"

namespace dova::test {

struct FakeChannel {
  std::vector<uint8_t> played;  // every byte committed, in order
  uint32_t chunk = 4096;        // device bytes offered by each lock
  uint32_t capacity = 1u << 30; // device bytes the channel takes before it is "full"
  uint32_t paused = 0;
  uint32_t on_calls = 0, off_calls = 0;
  bool fail_on = false;         // set_on(1) reports the channel off
  std::vector<int32_t> volumes; // every set_volume value, in order
  uint8_t buffer[65536];
};

// Installs the fake driver (once per process) and returns its selector.
SoundSelector FakeSoundSelector();
void InstallFakeSound();
// The fake channel behind an open track.
FakeChannel* ChannelOf(AudioTrack* track);
// Opens that fail, counting down (0 = every open succeeds).
void FailNextSoundOpens(int count);

}  // namespace dova::test
