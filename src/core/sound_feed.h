// Moving decoded sound from the tracks' rings to their sound channels, and
// switching the sound on and off.
#pragma once
#include <cstdint>

#include "core/movie.h"

namespace dova {

// Hands ring data to every track's channel as long as the channel takes it.
// Does nothing when the movie's sound lock is busy elsewhere.
void ServiceSoundChannels(Movie* movie);

// Empties a track's ring and fills it with prime_bytes of silence; clears the
// movie's sound_on.
void ReprimeTrack(Movie* movie, AudioTrack* track);

// Drops everything in the tracks' rings (a start from the beginning).
void EmptyTrackRings(Movie* movie);

// Empties every track's ring and puts its prime_bytes of silence in it (the
// sound restarting in the middle of the movie).
void PrimeTrackRings(Movie* movie);

// Every track's decoder starts a new stream: the sound decoded before is
// forgotten (a start from the beginning, a seek).
void ResetTrackDecoders(Movie* movie);

// Lets the sound still in the rings and the devices play out (after a
// movie's last frame, before it closes); returns when it has.
void PlayOutSound(Movie* movie);

// Switches every selected track's channel on or off; 1 when a channel reports
// itself on.
int SetSoundRunning(Movie* movie, int on);

// Pauses (non-zero) or resumes every selected track's channel, under the
// movie's sound lock like every driver operation.
void SetChannelsPaused(Movie* movie, uint32_t paused);

// Sets the volume of every selected track's channel (on the installed
// driver's scale), under the movie's sound lock.
void SetChannelsVolume(Movie* movie, int32_t volume);

// The sound service client: urgency and work.
uint32_t SoundUrgency(ServiceClient* client, uint32_t cycle);
void SoundWork(ServiceClient* client, uint32_t cycle);

// True when the movie has tracks playing through channels.
inline bool TracksPlay(const Movie* m) { return m->selected_track_count != 0; }

}  // namespace dova
