// What an open movie takes from outside itself: its sound channels and
// track rings, and its places with the process-wide reading and sound
// services (created by the first movie that needs them, destroyed with the
// last).
#pragma once
#include "core/movie.h"

namespace dova {

// Opens a sound channel and a ring for every selected track; a track that
// cannot play (no audio coding, no driver, the driver or the ring failed) is
// dropped and the later ones move down.
void OpenTracks(Movie* m);
void CloseTracks(Movie* m);

// Registers the movie with the sound service, or with the reading service;
// without the thread the movie works without it (sound fed after every
// decode, reading in the foreground).
void RegisterSound(Movie* m);
void RegisterReading(Movie* m);
// Takes the movie off both services, destroying a service it was the last
// client of.
void UnregisterServices(Movie* m);

}  // namespace dova
