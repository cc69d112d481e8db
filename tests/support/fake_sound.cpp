/*
 * A sound driver for tests. Open fills an AudioTrack's ops with functions that append every
 * committed byte to a heap FakeChannel, and the selector hands Open to the driver registry. Tests
 * reach the channel through ChannelOf to set chunk, capacity or fail_on and to read calls, volumes
 * and played bytes. FailNextSoundOpens makes the next opens return 0 before any state is touched.
 */
#include "support/fake_sound.h"

#include <cstring>

namespace dova::test {
namespace {

// Opens still to fail; each failing open counts it down by one.
int g_fail_opens = 0;

int IsReady(AudioTrack* t) {
  FakeChannel* c = ChannelOf(t);
  // Ready while unpaused and switched on, until the played bytes reach capacity.
  return !c->paused && t->channel_on && c->played.size() < c->capacity;
}
int LockBuffer(AudioTrack* t, uint8_t** dst, uint32_t* length) {
  FakeChannel* c = ChannelOf(t);
  *dst = c->buffer;
  *length = c->chunk < sizeof c->buffer ? c->chunk : sizeof c->buffer;
  return 1;
}
int Commit(AudioTrack* t, uint32_t bytes) {
  FakeChannel* c = ChannelOf(t);
  c->played.insert(c->played.end(), c->buffer, c->buffer + bytes);
  return 1;
}
int SetPaused(AudioTrack* t, uint32_t paused) { return static_cast<int>(ChannelOf(t)->paused = paused); }
int SetOn(AudioTrack* t, uint32_t on) {
  FakeChannel* c = ChannelOf(t);
  if (on) {
    c->on_calls++;
    t->channel_on = c->fail_on ? 0 : 1;
  } else {
    c->off_calls++;
    t->channel_on = 0;
  }
  return static_cast<int>(t->channel_on);
}
int SetVolume(AudioTrack* t, int32_t volume) {
  ChannelOf(t)->volumes.push_back(volume);
  return 1;
}
void Close(AudioTrack* t) {
  // Clearing driver_state after the delete means a later ChannelOf returns null instead of the
  // freed channel.
  delete ChannelOf(t);
  t->driver_state = nullptr;
}

int Open(AudioTrack* t, uint32_t, uint32_t, uint32_t, uint32_t, Movie*) {
  if (g_fail_opens > 0) {
    --g_fail_opens;
    return 0;
  }
  // The whole track is zeroed first, so any field not set below starts at zero.
  std::memset(static_cast<void*>(t), 0, sizeof *t);
  t->ops.is_ready = IsReady;
  t->ops.lock_buffer = LockBuffer;
  t->ops.commit_buffer = Commit;
  t->ops.set_paused = SetPaused;
  t->ops.set_on = SetOn;
  t->ops.set_volume = SetVolume;
  t->ops.close_channel = Close;
  t->channel_on = 1;
  t->ring.min_chunk = 4096;
  t->driver_state = new FakeChannel;
  return 1;
}

SoundOpenFunction Select(void*) { return Open; }

}  // namespace

SoundSelector FakeSoundSelector() { return Select; }
void InstallFakeSound() { InstallSoundDriver(Select, nullptr); }
FakeChannel* ChannelOf(AudioTrack* track) { return static_cast<FakeChannel*>(track->driver_state); }
void FailNextSoundOpens(int count) { g_fail_opens = count; }

}  // namespace dova::test
