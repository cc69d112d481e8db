// The one sound output of the process: every wave device and every looping
// buffer is a channel of it, mixed into a single device. Two back ends: the
// SDL audio device (real), and a virtual device that consumes with the
// clock and records what it played (tests).
#pragma once
#include <cstdint>
#include <mutex>
#include <vector>

namespace dova {

// Plain PCM: 8-bit unsigned or 16-bit signed little-endian, interleaved.
struct WaveFormat {
  uint32_t sample_rate = 0;
  uint32_t bits_per_sample = 0;
  uint32_t channel_count = 0;
};

inline uint32_t BytesPerFrame(const WaveFormat& f) { return f.bits_per_sample / 8 * f.channel_count; }
inline uint8_t SilenceByte(const WaveFormat& f) { return f.bits_per_sample == 8 ? 0x80 : 0x00; }

// Unity gain in the mix (16.16).
constexpr int32_t kUnityGain = 0x10000;

// One source of sound in the mix.
class MixerChannel {
 public:
  virtual ~MixerChannel() = default;
  // Called with the mixer lock held: writes up to `bytes` (a whole number of
  // frames) of the channel's sound in its own format and returns how many it
  // wrote; the rest of the request is silence (0 when it is not playing).
  virtual uint32_t Pull(uint8_t* dst, uint32_t bytes) = 0;

  WaveFormat format;
  uint32_t rate = 0;                  // playback rate in Hz
  int32_t gain_left = kUnityGain;     // applied in the mix, 16.16
  int32_t gain_right = kUnityGain;
  // Back-end state of the channel.
  void* converter = nullptr;          // the real device's rate and format conversion
  uint32_t converter_rate = 0;
  uint32_t record_index = 0;          // the virtual device's record of this channel
  uint32_t last_ms = 0;               // the virtual device's consumption so far
  uint64_t rate_remainder = 0;
};

// Adds a channel to the mix; the first channel opens the device. False when
// no device opens (the text is in SoundDeviceError()).
bool AttachMixerChannel(MixerChannel* channel);
// Takes a channel out of the mix; the last one closes the device.
void DetachMixerChannel(MixerChannel* channel);

// Holds the mixer lock: channel state the mix reads changes only under it.
// Taking it first brings the virtual device's consumption up to the clock.
std::unique_lock<std::mutex> LockMixer();

// True when a device is open or can be opened now (it is opened and closed
// again to find out).
bool ProbeSoundDevice();
// Why the last open failed.
const char* SoundDeviceError();

// --- The virtual device (tests) ---

// Switches between the virtual device and the real one; either way the
// virtual records and faults are cleared. Only while no channel is attached.
void UseVirtualSound(bool on);
// A stalled consumer: while set, time passes and nothing is consumed.
void SetVirtualSoundStalled(bool stalled);
// Opening the device fails while set.
void SetVirtualSoundMissing(bool missing);
// The next `count` looping-buffer locks or plays report a lost buffer.
void LoseVirtualSoundBuffers(int count);
bool TakeVirtualSoundLoss();
// What the virtual device consumed of each channel attached since the last
// UseVirtualSound, in attach order, in the channel's own format.
uint32_t VirtualSoundChannelCount();
std::vector<uint8_t> VirtualSoundPlayed(uint32_t index);
// Bytes consumed so far of a channel, without copying.
uint64_t VirtualSoundPlayedBytes(uint32_t index);
// The mixing gains (16.16) of the channel recorded at index while it is
// attached; false once it is gone.
bool VirtualSoundGains(uint32_t index, int32_t* left, int32_t* right);

}  // namespace dova
