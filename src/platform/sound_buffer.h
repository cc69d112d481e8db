// A looping sound buffer: the device plays it round and round from its play
// cursor, leaving silence behind it; the owner writes ahead of the device
// through locks of one or two parts (the second when the region wraps). A
// channel of the sound mixer.
#pragma once
#include <cstdint>

#include "platform/sound_mixer.h"

namespace dova {

struct SoundBuffer;

// The region handed out by a lock: part 2 is the wrap to the buffer's start.
struct SoundBufferLock {
  uint8_t* part1 = nullptr;
  uint32_t length1 = 0;
  uint8_t* part2 = nullptr;
  uint32_t length2 = 0;
};

enum class SoundBufferResult { kOk, kLost, kFailed };

// Creates a stopped buffer of `bytes` bytes of silence with its cursors at 0;
// null when no sound device opens.
SoundBuffer* CreateSoundBuffer(const WaveFormat& format, uint32_t bytes);
void ReleaseSoundBuffer(SoundBuffer* buffer);

// Locks `bytes` bytes from `offset` (both taken modulo the size; bytes at
// most the size). The parts stay valid until the unlock, which makes what
// was written there playable.
SoundBufferResult LockSoundBuffer(SoundBuffer* buffer, uint32_t offset, uint32_t bytes, SoundBufferLock* lock);
void UnlockSoundBuffer(SoundBuffer* buffer, const SoundBufferLock& lock);
// Makes a lost buffer usable again.
void RestoreSoundBuffer(SoundBuffer* buffer);

// Starts looping play from the play cursor.
SoundBufferResult PlaySoundBuffer(SoundBuffer* buffer);
void StopSoundBuffer(SoundBuffer* buffer);
// 1 while playing, else 0.
uint32_t SoundBufferStatus(SoundBuffer* buffer);
// The play cursor (next byte the device takes) and the write cursor (the
// first byte it is safe to write).
void GetSoundBufferCursors(SoundBuffer* buffer, uint32_t* play, uint32_t* write);
void SetSoundBufferPosition(SoundBuffer* buffer, uint32_t offset);

void SetSoundBufferFrequency(SoundBuffer* buffer, uint32_t hz);
// Hundredths of a decibel: pan −10000 (left only) … 10000 (right only),
// volume −10000 (silent) … 0 (full).
void SetSoundBufferPan(SoundBuffer* buffer, int32_t pan);
void SetSoundBufferVolume(SoundBuffer* buffer, int32_t volume);

}  // namespace dova
