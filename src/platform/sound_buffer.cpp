/*
 * Emulates a looping sound buffer on the software mixer. Each buffer is a mixer channel whose Pull
 * copies from a circular byte array and silences what it copied. Callers lock a region and get
 * pointers into a staging copy that starts as the live bytes; unlocking copies their writes back
 * into live. Each setter and query takes the mixer lock. A simulated loss marks the buffer lost,
 * so locks and plays fail until RestoreSoundBuffer. Volume and pan are in hundredths of a decibel
 * and set the channel's left and right gains.
 */
#include "platform/sound_buffer.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace dova {

struct SoundBuffer : MixerChannel {
  std::vector<uint8_t> live;     // what the device plays
  std::vector<uint8_t> staging;  // what locks hand out (a copy of `live`), copied back at the unlock
  // size is the usable length, a whole number of frames; play is the byte offset the next Pull
  // reads from.
  uint32_t size = 0;
  uint32_t play = 0;
  bool playing = false;
  bool lost = false;
  int32_t pan = 0, volume = 0;

  // Fills the whole request by wrapping around the ring, and a stopped buffer gives 0 bytes. With
  // size 1000, play 900 and 300 bytes asked, it copies 100 bytes from 900 and 200 from 0, leaving
  // play at 200.
  uint32_t Pull(uint8_t* dst, uint32_t bytes) override {
    if (!playing) return 0;
    uint32_t written = 0;
    while (written < bytes) {
      uint32_t piece = size - play;
      if (piece > bytes - written) piece = bytes - written;
      std::memcpy(dst + written, live.data() + play, piece);
      // What was played is forgotten: a buffer the owner stopped filling
      // plays silence, not the sound of a round before.
      std::memset(live.data() + play, SilenceByte(format), piece);
      written += piece;
      play = (play + piece) % size;
    }
    return written;
  }

  void ApplyGains() {
    auto gain = [](int32_t hundredths) {
      // Converts hundredths of a decibel to a linear gain of 10^(h/2000) times unity: 0 gives
      // exactly kUnityGain and -600 about half of it.
      return static_cast<int32_t>(std::lround(std::pow(10.0, hundredths / 2000.0) * kUnityGain));
    };
    // Panning right lowers only the left gain and panning left only the right, each by the pan's
    // size: volume -200 with pan 500 gives left from -700 and right from -200.
    gain_left = gain(volume + (pan > 0 ? -pan : 0));
    gain_right = gain(volume + (pan < 0 ? pan : 0));
  }
};

namespace {
// Clamps to the range -10000 to 10000.
int32_t Limit(int32_t v) { return v < -10000 ? -10000 : v > 10000 ? 10000 : v; }
}  // namespace

SoundBuffer* CreateSoundBuffer(const WaveFormat& format, uint32_t bytes) {
  const uint32_t frame_bytes = BytesPerFrame(format);
  // A format with zero-byte frames, or a buffer shorter than one frame, is refused.
  if (frame_bytes == 0 || bytes < frame_bytes) return nullptr;
  auto* b = new SoundBuffer;
  b->format = format;
  b->rate = format.sample_rate;
  // Bytes of a trailing partial frame are dropped: 4-byte frames and 1003 bytes give a size of
  // 1000.
  b->size = bytes - bytes % frame_bytes;
  b->live.assign(b->size, SilenceByte(format));
  // Staging matches live's size, so an offset names the same byte in both.
  b->staging = b->live;
  // If the mixer refuses the channel, the buffer is freed and null returned.
  if (!AttachMixerChannel(b)) {
    delete b;
    return nullptr;
  }
  return b;
}

void ReleaseSoundBuffer(SoundBuffer* b) {
  if (!b) return;
  DetachMixerChannel(b);
  delete b;
}

SoundBufferResult LockSoundBuffer(SoundBuffer* b, uint32_t offset, uint32_t bytes, SoundBufferLock* lock) {
  *lock = SoundBufferLock{};
  // A pending simulated loss is taken here and marks the buffer lost under the lock, before the
  // check below sees it.
  if (TakeVirtualSoundLoss()) {
    auto hold = LockMixer();
    b->lost = true;
  }
  auto hold = LockMixer();
  if (b->lost) return SoundBufferResult::kLost;
  // A region larger than the buffer is refused, but the offset wraps. Size 1000, offset 2900 and
  // 300 bytes give offset 900, part1 of 100 bytes at 900 and part2 of 200 bytes at 0.
  if (bytes > b->size) return SoundBufferResult::kFailed;
  offset %= b->size;
  lock->part1 = b->staging.data() + offset;
  lock->length1 = bytes < b->size - offset ? bytes : b->size - offset;
  if (lock->length1 < bytes) {
    lock->part2 = b->staging.data();
    lock->length2 = bytes - lock->length1;
  }
  // The parts start as what the device would play there now.
  std::memcpy(lock->part1, b->live.data() + offset, lock->length1);
  if (lock->part2) std::memcpy(lock->part2, b->live.data(), lock->length2);
  return SoundBufferResult::kOk;
}

void UnlockSoundBuffer(SoundBuffer* b, const SoundBufferLock& lock) {
  auto hold = LockMixer();
  // The parts must be the pointers LockSoundBuffer handed out, because their distance from
  // staging's start names the live bytes they replace.
  for (auto [part, length] : {std::pair{lock.part1, lock.length1}, std::pair{lock.part2, lock.length2}}) {
    if (!part || !length) continue;
    size_t at = static_cast<size_t>(part - b->staging.data());
    // A part that would run past the buffer is skipped, not copied.
    if (at + length > b->size) continue;
    std::memcpy(b->live.data() + at, part, length);
  }
}

void RestoreSoundBuffer(SoundBuffer* b) {
  auto hold = LockMixer();
  b->lost = false;
}

SoundBufferResult PlaySoundBuffer(SoundBuffer* b) {
  if (TakeVirtualSoundLoss()) {
    auto hold = LockMixer();
    b->lost = true;
  }
  auto hold = LockMixer();
  if (b->lost) return SoundBufferResult::kLost;
  b->playing = true;
  return SoundBufferResult::kOk;
}

void StopSoundBuffer(SoundBuffer* b) {
  auto hold = LockMixer();
  b->playing = false;
}

uint32_t SoundBufferStatus(SoundBuffer* b) {
  auto hold = LockMixer();
  // Reports 1 while playing and 0 otherwise; no other status bits exist here.
  return b->playing ? 1 : 0;
}

void GetSoundBufferCursors(SoundBuffer* b, uint32_t* play, uint32_t* write) {
  auto hold = LockMixer();
  *play = b->play;
  // What the mixer took has left the buffer: the device writes no further ahead.
  *write = b->play;
}

void SetSoundBufferPosition(SoundBuffer* b, uint32_t offset) {
  auto hold = LockMixer();
  uint32_t frame_bytes = BytesPerFrame(b->format);
  offset %= b->size;
  // Wraps, then rounds down to a frame boundary: with size 1000 and 4-byte frames, offset 1007
  // becomes 4.
  b->play = offset - offset % frame_bytes;
}

void SetSoundBufferFrequency(SoundBuffer* b, uint32_t hz) {
  auto hold = LockMixer();
  // A frequency of 0 is ignored and the current rate kept.
  if (hz) b->rate = hz;
}

void SetSoundBufferPan(SoundBuffer* b, int32_t pan) {
  auto hold = LockMixer();
  b->pan = Limit(pan);
  b->ApplyGains();
}

void SetSoundBufferVolume(SoundBuffer* b, int32_t volume) {
  auto hold = LockMixer();
  // Volume above 0 becomes 0 and lower values are clamped to -10000, so with the pan's cuts
  // neither gain exceeds unity.
  b->volume = volume > 0 ? 0 : Limit(volume);
  b->ApplyGains();
}

}  // namespace dova
