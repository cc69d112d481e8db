// The real sound output under SDL's disk driver, which writes every sample
// the mixer produces to a file: the mix itself, and dovatool play's sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "enc/audio_sound_file.h"
#include "platform/sound_buffer.h"
#include "platform/wave_device.h"
#include "sound_fixture.h"
#include "support/movie_fixture.h"
#include "support/run_command.h"

namespace dova {
namespace {

// Joins each pair of bytes little-endian into one signed sample; an odd trailing byte is dropped,
// and a file that cannot be opened yields no samples.
std::vector<int16_t> ReadSamples(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> samples(bytes.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) | static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
  return samples;
}

// Points SDL's disk audio driver at path_ through the environment before each test, so every
// sample mixed goes to that file, and removes the file afterwards.
class DiskOutput : public testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path_.c_str(), 1);
  }
  void TearDown() override { std::remove(path_.c_str()); }
  // The TempFile serves only to produce a unique name; it is destroyed at the end of this
  // expression, and the disk driver writes to that name with .raw appended.
  std::string path_ = test::TempFile({0}, "out.raw").path() + ".raw";
};

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

TEST_F(DiskOutput, ChannelsAreMixedWithSaturationConversionAndPan) {
  const WaveFormat stereo{44100, 16, 2};
  // 8820 bytes of 16-bit stereo are 2205 frames, 50 ms at 44100 Hz.
  SoundBuffer* a = CreateSoundBuffer(stereo, 8820);
  SoundBuffer* b = CreateSoundBuffer(stereo, 8820);
  ASSERT_TRUE(a && b);
  for (SoundBuffer* buffer : {a, b}) {
    SoundBufferLock lock;
    ASSERT_EQ(LockSoundBuffer(buffer, 0, 8820, &lock), SoundBufferResult::kOk);
    auto* samples = reinterpret_cast<int16_t*>(lock.part1);
    // 8820 / 2 = 4410 samples fill the whole buffer with 20000 on both sides.
    std::fill(samples, samples + 8820 / 2, static_cast<int16_t>(20000));
    UnlockSoundBuffer(buffer, lock);
    PlaySoundBuffer(buffer);
  }
  Sleep(40);  // 50 ms of each (they play once: the buffer forgets what it played)
  // An 8-bit mono channel at half the device's rate, left only.
  WaveDevice* wave = OpenWaveDevice({22050, 8, 1});
  ASSERT_NE(wave, nullptr);
  // 22050 / 5 = 4410 one-byte frames, 200 ms at 22050 Hz.
  std::vector<uint8_t> constant(22050 / 5, 0xC0);
  // Full level in the low half and zero in the high half, so the wave device is heard on the left
  // only; the right == 0 checks below rely on this.
  SetWaveVolume(wave, 0x0000FFFF);
  WriteWaveBuffer(wave, 0, constant.data(), static_cast<uint32_t>(constant.size()));
  // Long enough for the 200 ms of wave sound to be mixed and written out before the device closes.
  Sleep(400);
  CloseWaveDevice(wave);
  ReleaseSoundBuffer(a);
  ReleaseSoundBuffer(b);

  std::vector<int16_t> out = ReadSamples(path_);
  // More than 2 * 44100 / 4 = 22050 samples, i.e. over a quarter second of stereo frames.
  ASSERT_GT(out.size(), 2u * 44100 / 4);
  size_t saturated = 0, wave_frames = 0;
  // Samples are interleaved left, right; i steps one stereo frame at a time.
  for (size_t i = 0; i + 1 < out.size(); i += 2) {
    int16_t left = out[i], right = out[i + 1];
    EXPECT_TRUE(left == right || right == 0) << "frame " << i / 2;
    if (left == 32767) ++saturated;
    // 0xC0 sits 64 above the 8-bit centre of 128, and 64 * 256 = 16384 on the 16-bit scale.
    if (std::abs(left - 16384) <= 64 && right == 0) ++wave_frames;  // SDL resamples within 0.3 %
    // Every frame is silence, one buffer (20000), both buffers clamped (32767), or left-only wave
    // sound.
    EXPECT_TRUE(left == 0 || left == 20000 || left == 32767 || right == 0) << left << " at frame " << i / 2;
  }
  EXPECT_GT(saturated, 1000u) << "20000 + 20000 saturates at 32767";
  // 200 ms at 44100 Hz is 8820 frames; both thresholds leave room for the edges of each sound.
  EXPECT_GT(wave_frames, 7000u) << "0xC0 at 22050 Hz mono is about 16384 on the left at 44100 Hz";
}

using Result = test::CommandResult;
// Merges stderr into the captured output so assertion messages show the tool's errors.
Result RunCommand(const std::string& command) { return test::RunCommandLine(command + " 2>&1"); }

TEST_F(DiskOutput, DovatoolPlayWritesTheTracksSoundBehindLeadingSilence) {
  // A tone track under a generated picture, coded by the encoder.
  test::SoundMovie sound = test::MakeSoundMovie({{44100, 2, true, 0, 440}}, 45, 30);
  test::TempFile tone(sound.bytes);
  test::TempFile movie({0}, "sound.dov");  // written by the encoder
  std::string wav = movie.path() + ".wav";
  // The first extraction turns the raw tone movie into a sound file that the encoder takes as its
  // audio input.
  ASSERT_EQ(RunCommand(std::string(DOVATOOL) + " audio " + tone.path() + " " + wav).status, 0);
  ASSERT_EQ(RunCommand(std::string(DOVAENC) + " --generate shapes --size 64x48 --frames 45 --rate 30 --audio " + wav +
                       " " + movie.path())
                .status,
            0);
  // Overwrites the same file with the sound decoded from the encoded movie, so the reference is
  // what playback should deliver.
  ASSERT_EQ(RunCommand(std::string(DOVATOOL) + " audio " + movie.path() + " " + wav).status, 0);
  SoundClip reference;
  ASSERT_TRUE(ReadSoundFile(wav, &reference));
  std::remove(wav.c_str());
  // 45 frames at 30 fps are 1.5 s: 2 * 44100 * 1.5 = 132300 samples.
  ASSERT_EQ(reference.samples.size(), 2u * 44100 * 45 / 30);
  // Plays once with the default options and once with /Z; both runs must give the same sound.
  for (const char* driver : {"", " /Z"}) {
    Result r = RunCommand(std::string(DOVATOOL) + " play --headless " + movie.path() + driver);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Sound skips: 0"), std::string::npos) << r.out;
    std::vector<int16_t> out = ReadSamples(path_);
    // The tone starts with a non-zero sample: that is where the sound begins.
    auto start = std::find_if(out.begin(), out.end(), [](int16_t s) { return s != 0; });
    // If the reference began with a zero, the search above would start too late and the comparison
    // would be shifted.
    ASSERT_NE(reference.samples[0], 0);
    ASSERT_GE(out.end() - start, static_cast<long>(reference.samples.size())) << driver;
    EXPECT_TRUE(std::equal(reference.samples.begin(), reference.samples.end(), start)) << driver;
    // After the tone only silence may follow.
    EXPECT_TRUE(std::all_of(start + static_cast<long>(reference.samples.size()), out.end(),
                            [](int16_t s) { return s == 0; }))
        << driver;
  }
}

}  // namespace
}  // namespace dova
