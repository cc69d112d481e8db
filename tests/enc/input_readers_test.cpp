// The encoder's inputs under hostile files: each reader either delivers the
// pictures or sound exactly, or stops with an error that says what is wrong.
#include <gtest/gtest.h>
#include <png.h>
#include <sndfile.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "enc/audio_sound_file.h"
#include "enc/audio_track_encoder.h"
#include "enc/png_reader.h"
#include "enc/y4m_reader.h"
#include "support/movie_fixture.h"

// libsndfile leaks the Vorbis state of an Ogg file it fails to open (its own
// failure path hands no handle back); the cut-short Ogg case meets it.
extern "C" const char* __lsan_default_suppressions() { return "leak:vorbis_info_init\n"; }

namespace dova {
namespace {

// Copies a string's characters into the byte vector that test::TempFile writes.
std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// A 4x2 4:2:0 frame: 8 luma bytes and 2 x 2 chroma bytes.
const std::string kFrame = "FRAME\n" + std::string(12, 'p');
// The header is 31 bytes and each kFrame is 18, so the first frame ends at byte 49. A second
// frame's 6-byte line plus 11 of its 12 bytes ends at 31 + 18 + 6 + 11 = 66, which is the
// truncation offset expected below.
const std::string kHeader = "YUV4MPEG2 W4 H2 F25:1 C420jpeg\n";

// Only end of file right after a whole frame counts as a clean end. A stray newline, a bad frame
// line or a short frame stops the stream with an error that gives the byte offset where it went
// wrong.
TEST(Y4mReader, OnlyACleanEndEndsTheStream) {
  struct Case {
    const char* name;
    std::string stream;
    int frames;         // read before the end or the error
    const char* error;  // part of the error, or "" for a clean end
  } cases[] = {
      {"clean", kHeader + kFrame + kFrame, 2, ""},
      {"frame parameters", kHeader + "FRAME Ixyz\n" + std::string(12, 'p'), 1, ""},
      {"mono", "YUV4MPEG2 W4 H2 Cmono\n" + std::string("FRAME\n") + std::string(8, 'p'), 1, ""},
      {"trailing garbage", kHeader + kFrame + "junk", 1, "at byte 49: expected FRAME"},
      {"trailing newline", kHeader + kFrame + "\n", 1, "at byte 49: expected FRAME"},
      {"line over 4096 bytes", kHeader + kFrame + "FRAME" + std::string(5000, ' ') + "\n", 1,
       "at byte 49: frame line longer than 4096"},
      {"not FRAME", kHeader + "FRAMES\n" + std::string(12, 'p'), 0, "at byte 31: expected FRAME"},
      {"truncated frame", kHeader + kFrame + "FRAME\n" + std::string(11, 'p'), 1, "at byte 66: frame truncated"},
  };
  for (const Case& c : cases) {
    test::TempFile file(Bytes(c.stream), "in.y4m");
    Y4mReader reader;
    // Every header here is valid, so any failure in a case comes from reading frames, not from
    // Open.
    ASSERT_TRUE(reader.Open(file.path())) << c.name << ": " << reader.error();
    Picture picture;
    int frames = 0;
    while (reader.ReadFrame(picture)) ++frames;
    // The count alone cannot tell a clean end from an error at the same place, so the error text
    // is checked too.
    EXPECT_EQ(frames, c.frames) << c.name;
    if (*c.error == '\0') {
      EXPECT_EQ(reader.error(), "") << c.name;
    } else {
      EXPECT_NE(reader.error().find(c.error), std::string::npos) << c.name << ": " << reader.error();
    }
  }
}

// Each file holds only a header line, so Open alone decides. Sizes up to 8192 are accepted, and
// rates from 10000:1 down to 1:60. A zero numerator, a format other than 8-bit 4:2:0 or mono, and
// an overlong header line are refused.
TEST(Y4mReader, RefusesHeadersItCannotCodeFaithfully) {
  struct Case {
    std::string header;
    const char* error;  // "" when accepted
  } cases[] = {
      {"YUV4MPEG2 W4 H2 C420p10", "only 8-bit 4:2:0 and monochrome"},
      {"YUV4MPEG2 W4 H2 C444", "only 8-bit 4:2:0 and monochrome"},
      {"YUV4MPEG2 W4 H2 Cmono16", "only 8-bit 4:2:0 and monochrome"},
      {"YUV4MPEG2 W4 H2 C420paldv", ""},
      {"YUV4MPEG2 W8192 H8192", ""},
      {"YUV4MPEG2 W8193 H2", "bad picture size"},
      {"YUV4MPEG2 W2 H8193", "bad picture size"},
      {"YUV4MPEG2 W4 H2 F10000:1", ""},
      {"YUV4MPEG2 W4 H2 F10001:1", "F10001:1 out of range"},
      {"YUV4MPEG2 W4 H2 F1:60", ""},
      {"YUV4MPEG2 W4 H2 F1:61", "F1:61 out of range"},
      {"YUV4MPEG2 W4 H2 F0:1", "F0:1 out of range"},
      {"YUV4MPEG2 W4 H2 " + std::string(5000, 'X'), "not a YUV4MPEG2 stream"},
  };
  for (const Case& c : cases) {
    test::TempFile file(Bytes(c.header + "\n"), "in.y4m");
    Y4mReader reader;
    bool opened = reader.Open(file.path());
    // The header is cut to 40 characters so the 5000-byte case does not flood the message.
    EXPECT_EQ(opened, *c.error == '\0') << c.header.substr(0, 40) << ": " << reader.error();
    if (!opened) {
      EXPECT_NE(reader.error().find(c.error), std::string::npos) << reader.error();
    }
  }
}

// Writes a PNG of the given size in a uniform colour.
void WritePng(const std::string& path, uint32_t width, uint32_t height, uint8_t shade) {
  // libpng's simplified API needs a zeroed png_image with the version, size and format set before
  // writing.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGBA;
  // All four RGBA channels, alpha included, take the shade. size_t{width} keeps the product from
  // overflowing 32 bits.
  std::vector<uint8_t> rgba(size_t{width} * height * 4, shade);
  ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr)) << path;
}

// Rewrites the size in a PNG's header chunk (and its check sum).
void PatchPngSize(const std::string& path, uint32_t width, uint32_t height) {
  // Opened for update, so the bytes are overwritten in place without truncating the file.
  FILE* f = std::fopen(path.c_str(), "r+b");
  ASSERT_NE(f, nullptr);
  // After the 8-byte signature and the 4-byte chunk length, the chunk type starts at offset 12.
  // Width and height are the first two big-endian words of its data.
  uint8_t ihdr[17];  // "IHDR" and its 13 bytes of data, at offset 12
  std::fseek(f, 12, SEEK_SET);
  ASSERT_EQ(std::fread(ihdr, 1, 17, f), 17u);
  for (int i = 0; i < 4; ++i) ihdr[4 + i] = static_cast<uint8_t>(width >> (24 - 8 * i));
  for (int i = 0; i < 4; ++i) ihdr[8 + i] = static_cast<uint8_t>(height >> (24 - 8 * i));
  // The PNG chunk CRC is zlib's crc32 over the type and data. It sits right after them, at offset
  // 29.
  uint32_t crc = static_cast<uint32_t>(crc32(0, ihdr, 17));
  uint8_t crc_bytes[4] = {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)};
  // Seeking back both returns to offset 12 and provides the positioning step C requires between a
  // read and a write on the same stream.
  std::fseek(f, 12, SEEK_SET);
  std::fwrite(ihdr, 1, 17, f);
  std::fwrite(crc_bytes, 1, 4, f);
  std::fclose(f);
}

class PngSequence : public ::testing::Test {
 protected:
  // The directory is recreated empty so that numbered files from an earlier case or run cannot
  // join the sequence.
  void SetUp() override {
    dir_ = ::testing::TempDir() + "dova-png-" + std::to_string(getpid());
    std::system(("rm -rf " + dir_ + " && mkdir -p " + dir_).c_str());
  }
  void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }
  // Zero-padded three-digit names match the "%03d.png" pattern passed to Open.
  std::string Path(int n) const {
    char name[32];
    std::snprintf(name, sizeof name, "/%03d.png", n);
    return dir_ + name;
  }
  std::string dir_;
};

TEST_F(PngSequence, EveryPictureMustHaveTheFirstPicturesSize) {
  struct Case {
    uint32_t width, height;
    const char* error;
  } cases[] = {{33, 24, "picture size 33x24 differs from the first picture's 32x24"},
               {32, 25, "picture size 32x25 differs"},
               {31, 23, "picture size 31x23 differs"},
               {32, 24, nullptr}};
  for (const Case& c : cases) {
    WritePng(Path(1), 32, 24, 10);
    WritePng(Path(2), 32, 24, 20);
    // The first two pictures fix the size at 32x24. Only the third varies, and a smaller picture
    // must be refused just like a larger one.
    WritePng(Path(3), c.width, c.height, 30);
    PngSequenceReader reader;
    ASSERT_TRUE(reader.Open(dir_ + "/%03d.png", false)) << reader.error();
    Picture picture;
    int frames = 0;
    // The reader must stop before delivering a mismatched picture, so every frame seen has the
    // first picture's size.
    while (reader.ReadFrame(picture)) {
      ++frames;
      ASSERT_EQ(picture.width, 32u);
      ASSERT_EQ(picture.y.size(), 32u * 24u);
    }
    if (!c.error) {
      EXPECT_EQ(frames, 3);
      EXPECT_EQ(reader.error(), "");
      continue;
    }
    EXPECT_EQ(frames, 2);
    // The error must name the file at fault as well as both sizes.
    EXPECT_NE(reader.error().find(Path(3) + ": " + c.error), std::string::npos) << reader.error();
  }
}

TEST_F(PngSequence, TheSizeLimitIsCheckedFromTheHeader) {
  // 8192 wide is read; 8193 is refused. A header claiming 16384 x 16384 is
  // refused before its pixels are decoded (they are not even there).
  struct Case {
    uint32_t width, height;
    bool patched;
    bool accepted;
  } cases[] = {{8192, 1, false, true}, {8193, 1, false, false}, {1, 8193, false, false}, {16384, 16384, true, false}};
  for (const Case& c : cases) {
    // In the patched case a 1x1 image is written and its header is then rewritten to claim
    // 16384x16384.
    WritePng(Path(0), c.patched ? 1 : c.width, c.patched ? 1 : c.height, 50);
    if (c.patched) PatchPngSize(Path(0), c.width, c.height);
    PngSequenceReader reader;
    EXPECT_EQ(reader.Open(dir_ + "/%03d.png", true), c.accepted) << c.width << "x" << c.height;
    if (!c.accepted) {
      EXPECT_NE(reader.error().find("out of range"), std::string::npos) << reader.error();
    }
  }
}

// Writes a second of a 1 kHz tone at 22050 Hz in a libsndfile format.
std::vector<uint8_t> SoundBytes(const std::string& path, int format, int frames = 22050) {
  SF_INFO info{};
  info.samplerate = 22050;
  info.channels = 1;
  info.format = format;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  EXPECT_NE(f, nullptr) << sf_strerror(nullptr);
  std::vector<short> samples(frames);
  // Advancing 0.285 radians per sample at 22050 Hz gives 0.285 × 22050 / 2π ≈ 1000 Hz. The
  // amplitude of 8000 stays well inside 16-bit range.
  for (int i = 0; i < frames; ++i) samples[i] = static_cast<short>(8000 * std::sin(i * 0.285));
  sf_write_short(f, samples.data(), frames);
  sf_close(f);
  FILE* in = std::fopen(path.c_str(), "rb");
  // At most 1 MiB is read, then the vector shrinks to the bytes actually read.
  std::vector<uint8_t> bytes(1 << 20);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), in));
  std::fclose(in);
  // The file is removed so the cases work from bytes alone, and the next call can reuse the path.
  std::remove(path.c_str());
  return bytes;
}

TEST(SoundFile, DamagedOrCutFilesAreReadErrors) {
  const std::string scratch = ::testing::TempDir() + "dova-sound-" + std::to_string(getpid());
  const auto wav = SoundBytes(scratch + ".wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  const auto flac = SoundBytes(scratch + ".flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
  const auto ogg = SoundBytes(scratch + ".ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS);
  // Both helpers take the vector by value, so each case damages its own copy and the original
  // bytes stay whole.
  auto cut = [](std::vector<uint8_t> v, size_t size) { return v.resize(size), v; };
  // XOR with 0x5A changes every one of the 200 bytes, starting a third of the way in, well past
  // the header.
  auto flip = [](std::vector<uint8_t> v, size_t from) {
    for (size_t i = from; i < from + 200; ++i) v[i] ^= 0x5A;
    return v;
  };
  struct Case {
    const char* name;
    const char* extension;
    std::vector<uint8_t> bytes;
    const char* error;  // part of the error (any error for ""); null when the whole second is read
  } cases[] = {
      {"wav", "wav", wav, nullptr},
      {"flac", "flac", flac, nullptr},
      {"ogg", "ogg", ogg, nullptr},
      {"wav cut in half", "wav", cut(wav, wav.size() / 2), "cut short"},
      {"flac cut in half", "flac", cut(flac, flac.size() / 2), ""},
      {"flac with damaged frames", "flac", flip(flac, flac.size() / 3), "damaged"},
      {"ogg cut in half", "ogg", cut(ogg, ogg.size() / 2), ""},
      {"wav without samples", "wav", SoundBytes(scratch + ".wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0), "no sound"},
      {"not sound", "wav", Bytes("RIFF....WAVEjunk"), ""},
  };
  for (const Case& c : cases) {
    test::TempFile file(c.bytes, std::string("in.") + c.extension);
    SoundClip clip;
    std::string error;
    bool ok = ReadSoundFile(file.path(), &clip, &error);
    // An empty expected error still requires failure but accepts any text.
    EXPECT_EQ(ok, c.error == nullptr) << c.name << ": " << error;
    if (ok) {
      // One channel for a second at 22050 Hz is exactly 22050 samples, so a successful read must
      // lose nothing.
      EXPECT_EQ(clip.samples.size(), 22050u) << c.name;
    } else if (c.error) {
      EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
  }
}

TEST(SoundFile, AMovieShorterThanOneSampleIsRefusedNotCoded) {
  SoundClip clip;
  // A single sample at 10 Hz, one channel.
  clip.sample_rate = 10;
  clip.channels = 1;
  clip.samples = {1000};
  EncodedTrack track;
  // One frame at 30 per second is a third of a sample at 10 Hz.
  EXPECT_FALSE(EncodeTrack(clip, AudioTrackOptions{}, 30, 1, 1, &track));
  // Three frames make one sample: coded.
  ASSERT_TRUE(EncodeTrack(clip, AudioTrackOptions{}, 30, 1, 3, &track));
  // Three frames at 30 per second last 0.1 s, which is one sample at 10 Hz, so the reconstruction
  // holds exactly one.
  EXPECT_EQ(track.reconstruction.size(), 1u);
}

}  // namespace
}  // namespace dova
