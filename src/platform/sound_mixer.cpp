/*
 * Runs the process's one sound output from a mixer state created on first use. On the real back
 * end an SDL audio device calls MixCallback, which, under the mixer lock, pulls each attached
 * channel's bytes, converts them through that channel's SDL audio stream to stereo 16-bit at the
 * device rate, sums them with the channel gains in 32 bits and clamps them into the output.
 * Attach, detach and probe hold the device lock around opening and closing, so the first attached
 * channel opens the device at its own rate and the last one detached closes it. The virtual back
 * end opens no SDL device; attach, detach and LockMixer bring its consumption up to the clock
 * first.
 */
#include <dlfcn.h>

#include <algorithm>
#include <cstring>

#include "platform/clock.h"
#include "platform/mixer_state.h"

namespace dova {
namespace {

// The device buffer size asked for, in frames; the mix buffers are never sized for fewer frames
// than this.
constexpr int kDeviceFrames = 1024;

// Follows WaveFormat's two layouts: 8-bit is unsigned, and anything else is treated as signed
// 16-bit little-endian.
SDL_AudioFormat SdlFormat(const WaveFormat& f) { return f.bits_per_sample == 8 ? AUDIO_U8 : AUDIO_S16LSB; }

// Nulling the pointer makes the next MixChannel build a fresh stream.
void FreeConverter(MixerChannel* c) {
  if (c->converter) SDL_FreeAudioStream(static_cast<SDL_AudioStream*>(c->converter));
  c->converter = nullptr;
}

// Adds `frames` frames of one channel, converted to the device's rate and
// format, into the sum.
void MixChannel(MixerState& s, MixerChannel* c, int frames) {
  // An SDL stream's source rate is fixed when it is created, so a changed playback rate rebuilds
  // it and drops whatever it still buffered.
  if (!c->converter || c->converter_rate != c->rate) {
    FreeConverter(c);
    c->converter = SDL_NewAudioStream(SdlFormat(c->format), static_cast<Uint8>(c->format.channel_count),
                                      static_cast<int>(c->rate), AUDIO_S16SYS, 2, s.have.freq);
    c->converter_rate = c->rate;
    if (!c->converter) return;
  }
  auto* stream = static_cast<SDL_AudioStream*>(c->converter);
  // Device frames are two 16-bit samples, 4 bytes each.
  const int need = frames * 4;
  const uint32_t frame_bytes = BytesPerFrame(c->format);
  while (SDL_AudioStreamAvailable(stream) < need) {
    int missing = (need - SDL_AudioStreamAvailable(stream)) / 4;
    // Source frames needed for the missing output, plus 16: 512 missing device frames from a 22050
    // Hz channel on a 44100 Hz device ask for 256 + 16 = 272 frames.
    uint64_t source_frames = uint64_t(missing) * c->rate / static_cast<uint32_t>(s.have.freq) + 16;
    uint32_t bytes = static_cast<uint32_t>(std::min<uint64_t>(source_frames * frame_bytes, s.pulled.size()));
    // Pull takes whole frames only: 272 frames of 16-bit mono is 544 bytes, a cap of 545 would
    // become 544.
    bytes -= bytes % frame_bytes;
    uint32_t got = c->Pull(s.pulled.data(), bytes);
    // A channel that yields nothing and has nothing buffered adds nothing this callback; if the
    // stream still holds samples, silence is fed instead so the loop can finish.
    if (got == 0 && SDL_AudioStreamAvailable(stream) == 0) return;  // silent: nothing to convert
    // A short pull is padded with the format's silence, 0x80 for unsigned 8-bit, so the stream is
    // always given the full request.
    std::memset(s.pulled.data() + got, SilenceByte(c->format), bytes - got);
    if (SDL_AudioStreamPut(stream, s.pulled.data(), static_cast<int>(bytes)) != 0) return;
  }
  SDL_AudioStreamGet(stream, s.scratch.data(), need);
  int32_t* sum = s.mix.data();
  const int16_t* in = s.scratch.data();
  for (int i = 0; i < frames; ++i) {
    // 16.16 gain: kUnityGain leaves a sample unchanged, and 1000 at gain 0x8000 adds 500; 32-bit
    // sums keep overflow out until the clamp.
    sum[2 * i] += (in[2 * i] * c->gain_left) >> 16;
    sum[2 * i + 1] += (in[2 * i + 1] * c->gain_right) >> 16;
  }
}

}  // namespace

// Mix and scratch hold two samples per frame; pulled gives 32 bytes of source per device frame,
// which caps how much one Pull may ask for.
void PrepareMix(MixerState& s, int rate, int frames) {
  s.have.freq = rate;
  s.mix.assign(2 * static_cast<size_t>(frames), 0);
  s.scratch.assign(s.mix.size(), 0);
  s.pulled.assign(4 * static_cast<size_t>(frames) * 8, 0);
}

void MixCallback(void*, Uint8* out, int length) {
  MixerState& s = Mixer();
  // A request larger than the mix buffers is mixed only up to their size; the rest of the output
  // is zeroed below.
  const int frames = std::min(length / 4, static_cast<int>(s.mix.size() / 2));
  std::fill(s.mix.begin(), s.mix.end(), 0);
  {
    // The same lock LockMixer hands out, so channel state never changes in the middle of a mix.
    std::lock_guard hold(s.lock);
    for (MixerChannel* c : s.channels) MixChannel(s, c, frames);
  }
  auto* samples = reinterpret_cast<int16_t*>(out);
  // Sums beyond 16 bits saturate: two channels at 30000 give 60000, written as 32767.
  for (int i = 0; i < 2 * frames; ++i) samples[i] = static_cast<int16_t>(std::clamp(s.mix[i], -32768, 32767));
  std::memset(out + 4 * frames, 0, static_cast<size_t>(length - 4 * frames));
}

namespace {

void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// The ALSA library SDL loads prints several lines about a missing sound card
// on stderr; the failure is reported once, in our own words, instead.
void QuietAlsa() {
  // Only the first call tries, whether or not the library is found.
  static bool done = false;
  if (done) return;
  done = true;
  void* alsa = dlopen("libasound.so.2", RTLD_LAZY);
  if (!alsa) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  // Without the library or the symbol, nothing is changed.
  if (auto set = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"))) set(IgnoreAlsaMessage);
}

bool OpenRealDevice(MixerState& s, uint32_t rate) {
  QuietAlsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    s.error = SDL_GetError();
    return false;
  }
  SDL_AudioSpec want{};
  // Rates outside 8000 to 192000 Hz are pinned to the nearer end: a 4000 Hz first channel opens
  // the device at 8000.
  want.freq = static_cast<int>(std::clamp<uint32_t>(rate, 8000, 192000));
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = kDeviceFrames;
  want.callback = MixCallback;
  // have receives the spec obtained; its freq is what every converter resamples to.
  s.device = SDL_OpenAudioDevice(nullptr, 0, &want, &s.have, 0);
  if (!s.device) {
    s.error = SDL_GetError();
    // Quitting here keeps each init of the subsystem paired with a quit.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  // The device starts paused: the sums are sized before the callback runs.
  PrepareMix(s, s.have.freq, std::max<int>(s.have.samples, kDeviceFrames));
  SDL_PauseAudioDevice(s.device, 0);
  return true;
}

// The device is closed before the audio subsystem it needs is shut down.
void CloseRealDevice(MixerState& s) {
  SDL_CloseAudioDevice(s.device);
  s.device = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool OpenDevice(MixerState& s, uint32_t rate) {
  if (!s.use_virtual) return OpenRealDevice(s, rate);
  // The virtual device always opens unless it is set missing.
  if (!s.missing) return true;
  s.error = "the virtual sound device is switched off";
  return false;
}

void CloseDevice(MixerState& s) {
  if (!s.use_virtual) CloseRealDevice(s);
}

}  // namespace

MixerState& Mixer() {
  static MixerState state;
  return state;
}

// Counter ticks to milliseconds: 3,000,000 ticks at 1 MHz is 3000 ms. With no counter frequency
// the system clock is used; the result is cut to 32 bits and wraps.
uint32_t ClockMilliseconds() {
  ClockSource& clock = CurrentClock();
  uint64_t frequency = 0;
  if (!clock.CounterFrequency(&frequency) || frequency == 0) return clock.SystemMilliseconds();
  return static_cast<uint32_t>(clock.CounterValue() * 1000 / frequency);
}

bool AttachMixerChannel(MixerChannel* c) {
  MixerState& s = Mixer();
  std::lock_guard device(s.device_lock);
  // The device lock is held across the open, so two first attaches cannot both open it; a failed
  // open adds no channel.
  if (s.channels.empty() && !OpenDevice(s, c->rate)) return false;
  std::lock_guard hold(s.lock);
  if (s.use_virtual) AdvanceVirtualChannels(s);
  // The virtual device counts this channel's consumption from the moment it joins.
  c->last_ms = ClockMilliseconds();
  c->rate_remainder = 0;
  // Index of the record this channel gets; only the virtual back end appends records.
  c->record_index = static_cast<uint32_t>(s.records.size());
  if (s.use_virtual) s.records.emplace_back();
  s.channels.push_back(c);
  return true;
}

void DetachMixerChannel(MixerChannel* c) {
  MixerState& s = Mixer();
  std::lock_guard device(s.device_lock);
  bool last = false;
  {
    std::lock_guard hold(s.lock);
    if (s.use_virtual) AdvanceVirtualChannels(s);
    auto at = std::find(s.channels.begin(), s.channels.end(), c);
    // A channel not attached is ignored, and the device stays open.
    if (at == s.channels.end()) return;
    s.channels.erase(at);
    // The converter is freed under the mixer lock because the callback uses it.
    FreeConverter(c);
    last = s.channels.empty();
  }
  // Outside the mixer lock: closing waits for a running callback, which takes it.
  if (last) CloseDevice(s);
}

// The returned lock stays held until the caller's object goes out of scope.
std::unique_lock<std::mutex> LockMixer() {
  MixerState& s = Mixer();
  std::unique_lock hold(s.lock);
  if (s.use_virtual) AdvanceVirtualChannels(s);
  return hold;
}

bool ProbeSoundDevice() {
  MixerState& s = Mixer();
  std::lock_guard device(s.device_lock);
  // With channels attached the device is already open, so it is not reopened.
  if (!s.channels.empty()) return true;
  if (!OpenDevice(s, 44100)) return false;
  CloseDevice(s);
  return true;
}

// Points into the stored text, which stays valid until a later failed open replaces it.
const char* SoundDeviceError() { return Mixer().error.c_str(); }

}  // namespace dova
