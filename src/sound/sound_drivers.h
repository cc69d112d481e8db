// The two sound drivers a player installs with InstallSoundDriver: the
// queued-buffer driver (16 buffers of 1/16 s) and the looping-buffer driver
// (one 600 ms buffer per channel). Both play through the process's one sound
// output; when no device opens, both selectors fail (after one note on
// stderr) and movies play without sound.
#pragma once

#include "core/audio_track.h"

namespace dova {

// The queued-buffer driver's open function, or null when no device opens.
SoundOpenFunction WaveOutSelector(void* application_value);
// The looping-buffer driver's open function, or null when no device opens.
SoundOpenFunction DirectSoundSelector(void* application_value);

// True when the last selector call found a working sound device.
bool SoundDeviceOpened();

}  // namespace dova
