// The virtual sound device: each channel is consumed at its own rate as the
// installed clock moves, and every byte it gives is recorded.
#include <algorithm>

#include "platform/mixer_state.h"

namespace dova {

// Feeds each channel the frames its rate earns over the time since its last visit, and appends the
// bytes pulled to the channel's record. SetVirtualSoundStalled calls it with s.lock held.
void AdvanceVirtualChannels(MixerState& s) {
  const uint32_t now = ClockMilliseconds();
  uint8_t piece[4096];
  for (MixerChannel* c : s.channels) {
    uint32_t elapsed = now - c->last_ms;
    c->last_ms = now;
    // last_ms is updated first, so a stalled stretch, or a clock step backwards (a difference
    // above 2^31), is skipped rather than caught up later.
    if (s.stalled || elapsed > 0x80000000u) continue;
    // The remainder carries fractional frames in frame-milliseconds. Example: rate 44100 over 15
    // ms gives 661500, which is 661 frames with 500 carried to the next call.
    c->rate_remainder += uint64_t{elapsed} * c->rate;
    uint64_t frames = c->rate_remainder / 1000;
    c->rate_remainder %= 1000;
    const uint32_t frame_bytes = BytesPerFrame(c->format);
    if (frame_bytes == 0) continue;
    uint64_t bytes = frames * frame_bytes;
    std::vector<uint8_t>& record = s.records[c->record_index];
    // The step is the largest whole number of frames that fits in the 4096-byte buffer. Example:
    // 6-byte frames give 4092.
    const uint32_t step = sizeof piece / frame_bytes * frame_bytes;
    while (bytes) {
      uint32_t ask = static_cast<uint32_t>(std::min<uint64_t>(bytes, step));
      uint32_t got = c->Pull(piece, ask);
      record.insert(record.end(), piece, piece + got);
      // bytes falls by ask, not by got, so a channel that gives less (paused or empty) still moves
      // on in time. Only what it gave is recorded.
      bytes -= ask;
    }
  }
}

void UseVirtualSound(bool on) {
  MixerState& s = Mixer();
  std::lock_guard device(s.device_lock);
  std::lock_guard hold(s.lock);
  s.use_virtual = on;
  s.stalled = false;
  s.missing = false;
  s.losses = 0;
  s.records.clear();
}

void SetVirtualSoundStalled(bool stalled) {
  MixerState& s = Mixer();
  std::lock_guard hold(s.lock);
  // Time up to now is consumed under the old stalled state before the switch.
  AdvanceVirtualChannels(s);
  s.stalled = stalled;
}

void SetVirtualSoundMissing(bool missing) {
  MixerState& s = Mixer();
  std::lock_guard device(s.device_lock);
  s.missing = missing;
}

void LoseVirtualSoundBuffers(int count) { Mixer().losses = count; }

bool TakeVirtualSoundLoss() {
  MixerState& s = Mixer();
  int left = s.losses.load();
  // On failure compare_exchange_weak reloads left. Each success consumes one loss, and the
  // function returns false once the count reaches 0.
  while (left > 0)
    if (s.losses.compare_exchange_weak(left, left - 1)) return true;
  return false;
}

uint32_t VirtualSoundChannelCount() {
  auto hold = LockMixer();
  return static_cast<uint32_t>(Mixer().records.size());
}

std::vector<uint8_t> VirtualSoundPlayed(uint32_t index) {
  auto hold = LockMixer();
  MixerState& s = Mixer();
  return index < s.records.size() ? s.records[index] : std::vector<uint8_t>{};
}

uint64_t VirtualSoundPlayedBytes(uint32_t index) {
  auto hold = LockMixer();
  MixerState& s = Mixer();
  return index < s.records.size() ? s.records[index].size() : 0;
}

bool VirtualSoundGains(uint32_t index, int32_t* left, int32_t* right) {
  auto hold = LockMixer();
  for (const MixerChannel* c : Mixer().channels) {
    if (c->record_index != index) continue;
    *left = c->gain_left;
    *right = c->gain_right;
    return true;
  }
  return false;
}

}  // namespace dova
