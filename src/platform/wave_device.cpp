/*
 * Implements the wave device as a mixer channel whose Pull plays caller-owned buffers in queue
 * order. WriteWaveBuffer appends a buffer index to the queue. Pull copies from the front buffer,
 * and PopFirst marks a finished buffer done and shifts the queue. The public calls take the mixer
 * lock around every change to the buffers, the queue or the gains.
 */
#include "platform/wave_device.h"

#include <cstring>

namespace dova {

struct WaveDevice : MixerChannel {
  struct Buffer {
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    bool done = true;
  };
  Buffer buffers[kWaveBuffers];
  // queue[0..queued) holds exactly the buffers whose done flag is false. Write clears the flag
  // only when it enqueues, and PopFirst sets it on removal.
  int queue[kWaveBuffers] = {};  // buffer indices in play order
  int queued = 0;
  // Only the front buffer is ever partly played, so one offset is enough.
  uint32_t offset = 0;           // bytes of the first queued buffer already played
  bool paused = false;

  uint32_t Pull(uint8_t* dst, uint32_t bytes) override {
    uint32_t written = 0;
    while (!paused && written < bytes && queued) {
      Buffer& b = buffers[queue[0]];
      uint32_t piece = b.length - offset;
      if (piece > bytes - written) piece = bytes - written;
      std::memcpy(dst + written, b.data + offset, piece);
      written += piece;
      offset += piece;
      if (offset == b.length) PopFirst();
    }
    return written;
  }

  void PopFirst() {
    buffers[queue[0]].done = true;
    std::memmove(queue, queue + 1, sizeof(int) * static_cast<size_t>(--queued));
    offset = 0;
  }
};

namespace {
// Maps 0..0xFFFF onto 0..kUnityGain, rounded to nearest: 0xFFFF gives exactly kUnityGain and 0
// gives 0.
int32_t VolumeGain(uint32_t v) { return static_cast<int32_t>((uint64_t{v} * kUnityGain + 0x7FFF) / 0xFFFF); }
}  // namespace

WaveDevice* OpenWaveDevice(const WaveFormat& format) {
  auto* d = new WaveDevice;
  d->format = format;
  d->rate = format.sample_rate;
  // A zero frame size is refused, since WriteWaveBuffer divides by it.
  if (BytesPerFrame(format) == 0 || !AttachMixerChannel(d)) {
    delete d;
    return nullptr;
  }
  return d;
}

void CloseWaveDevice(WaveDevice* d) {
  if (!d) return;
  ResetWaveDevice(d);
  DetachMixerChannel(d);
  delete d;
}

void WriteWaveBuffer(WaveDevice* d, int index, const uint8_t* data, uint32_t length) {
  if (index < 0 || index >= kWaveBuffers) return;
  auto hold = LockMixer();
  WaveDevice::Buffer& b = d->buffers[index];
  // A queued buffer cannot be queued again, so queued never exceeds kWaveBuffers.
  if (!b.done) return;  // already queued
  uint32_t frame_bytes = BytesPerFrame(d->format);
  b.data = data;
  // The length is trimmed to whole frames. Example: with 4-byte frames, 10 bytes becomes 8. Less
  // than one frame leaves the buffer done and out of the queue.
  b.length = length - length % frame_bytes;
  b.done = b.length == 0;
  if (!b.done) d->queue[d->queued++] = index;
}

bool WaveBufferDone(WaveDevice* d, int index) {
  auto hold = LockMixer();
  return index >= 0 && index < kWaveBuffers && d->buffers[index].done;
}

void PauseWaveDevice(WaveDevice* d) {
  auto hold = LockMixer();
  d->paused = true;
}

void RestartWaveDevice(WaveDevice* d) {
  auto hold = LockMixer();
  d->paused = false;
}

void ResetWaveDevice(WaveDevice* d) {
  auto hold = LockMixer();
  while (d->queued) d->PopFirst();
}

void SetWaveVolume(WaveDevice* d, uint32_t left_right) {
  auto hold = LockMixer();
  d->gain_left = VolumeGain(left_right & 0xFFFF);
  d->gain_right = VolumeGain(left_right >> 16);
}

}  // namespace dova
