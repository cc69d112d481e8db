// dovaenc and dovatool under hostile input and failing output: a clear
// message, a non-zero exit, and no partial or destroyed files.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "enc/container_writer.h"
#include "support/movie_fixture.h"
#include "support/run_command.h"

namespace dova {
namespace {

// Holds standard error only, because RunShell throws standard output away.
struct Result {
  int status;
  std::string err;  // standard error
};

Result RunShell(const std::string& command) {
  // Order matters: 2>&1 first points standard error at the pipe that RunCommandLine reads, then
  // >/dev/null moves only standard output away, so r.out is what went to standard error. The
  // parentheses make both apply to every command of a line joined with ';', '&&' or a pipe.
  test::CommandResult r = test::RunCommandLine("(" + command + ") 2>&1 >/dev/null");
  return {r.status, r.out};
}

// Little-endian 32-bit word at byte offset at; at + 4 must not pass v.size().
uint32_t LoadWord(const std::vector<uint8_t>& v, size_t at) {
  return uint32_t{v[at]} | uint32_t{v[at + 1]} << 8 | uint32_t{v[at + 2]} << 16 | uint32_t{v[at + 3]} << 24;
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

std::string Contents(const std::string& path) {
  std::string bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  // A file that cannot be opened reads as empty, so a missing file and an empty one compare alike.
  if (!f) return bytes;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
  std::fclose(f);
  return bytes;
}

// Mode "wb" truncates, so the file ends up holding exactly these bytes.
void Write(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

class Hostile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps tests run in parallel processes out of each other's folder; the folder
    // is emptied before each test and removed after it.
    dir_ = ::testing::TempDir() + "dova-hostile-" + std::to_string(getpid());
    std::system(("rm -rf " + dir_ + " && mkdir -p " + dir_).c_str());
  }
  void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }
  std::string Enc(const std::string& arguments) const { return std::string(DOVAENC) + " --quiet " + arguments; }
  std::string Tool(const std::string& arguments) const { return std::string(DOVATOOL) + " " + arguments; }
  // A real movie made by the encoder.
  std::string GoodMovie(const std::string& extra = "") const {
    std::string path = dir_ + "/good.dov";
    // The path is returned even when encoding fails; EXPECT_EQ records the failure and lets the
    // caller go on.
    EXPECT_EQ(RunShell(Enc("--generate shapes --size 32x24 --frames 3 " + extra + " " + path)).status, 0);
    return path;
  }
  std::string dir_;
};

TEST_F(Hostile, EncoderOptionsOutsideTheLimitsAreRefused) {
  struct Case {
    const char* options;
    int status;
  } cases[] = {
      {"--size 4294967312x16", 1}, {"--size 16x16junk", 1}, {"--size 8193x16", 1}, {"--size 8192x8", 0},
      {"--rate 10001", 1},         {"--rate 10000", 0},     {"--rate 1/61", 1},    {"--rate 1/60", 0},
  };
  for (const Case& c : cases) {
    std::string out = dir_ + "/out.dov";
    Result r = RunShell(Enc(std::string("--generate shapes --frames 2 --size 16x16 ") + c.options + " " + out));
    EXPECT_EQ(r.status, c.status) << c.options << ": " << r.err;
    // A refused case must leave no file at all, an accepted one must leave one.
    EXPECT_EQ(Exists(out), c.status == 0) << c.options;
    if (c.status == 0) {
      EXPECT_EQ(RunShell(Tool("verify " + out)).status, 0) << c.options;  // what is written, the reader takes
    }
    // Removed every round, so Exists in the next case sees only that case's output.
    std::remove(out.c_str());
  }
}

TEST_F(Hostile, TheEncoderNeverWritesOverItsInputs) {
  const std::string y4m = dir_ + "/in.y4m", wav = dir_ + "/in.wav";
  // The Y4M input is the encoder's own movie turned back into frames by dovatool.
  ASSERT_EQ(RunShell(Tool("frames " + GoodMovie() + " " + y4m)).status, 0);
  ASSERT_EQ(RunShell(Enc("--generate shapes --frames 2 " + dir_ + "/x.dov")).status, 0);
  const std::string before = Contents(y4m);
  Result same = RunShell(Enc(y4m + " " + y4m));
  EXPECT_EQ(same.status, 1);
  EXPECT_NE(same.err.find("is the input"), std::string::npos) << same.err;
  // The same file under another name.
  ASSERT_EQ(symlink(y4m.c_str(), (dir_ + "/link.dov").c_str()), 0);
  // link.dov resolves to in.y4m, so a check of the names alone would pass it; the encoder must see
  // that both name the same file, and in.y4m must be unchanged.
  EXPECT_EQ(RunShell(Enc(y4m + " " + dir_ + "/link.dov")).status, 1);
  EXPECT_EQ(Contents(y4m), before);
  // The sound file holds picture bytes, not sound, so only a check made before reading it can give
  // the "is the sound file" message.
  Write(wav, Contents(y4m));  // any bytes: refused before the sound is read
  Result sound = RunShell(Enc("--generate shapes --audio " + wav + ":id=3 " + wav));
  EXPECT_EQ(sound.status, 1);
  EXPECT_NE(sound.err.find("is the sound file"), std::string::npos) << sound.err;
  EXPECT_EQ(Contents(wav), before);
  // A picture of a PNG sequence.
  const std::string png = dir_ + "/001.png";
  // Needs the ImageMagick convert program; the copy makes 001.png a second picture the %03d.png
  // pattern matches, and it is also given as the output.
  ASSERT_EQ(RunShell("convert -size 8x8 xc:red " + dir_ + "/000.png && cp " + dir_ + "/000.png " + png).status, 0);
  const std::string picture = Contents(png);
  Result sequence = RunShell(Enc(dir_ + "/%03d.png " + png));
  EXPECT_EQ(sequence.status, 1);
  EXPECT_NE(sequence.err.find("is one of the input pictures"), std::string::npos) << sequence.err;
  EXPECT_EQ(Contents(png), picture);
}

TEST_F(Hostile, AFailedWriteLeavesNoMovieBehind) {
  const std::string out = dir_ + "/big.dov";
  Write(out, "old contents");
  // A file size limit of 8 KB makes the writes fail as a full disk would.
  Result r = RunShell("trap '' XFSZ; ulimit -f 16; " + Enc("--generate shapes --size 320x240 --frames 8 " + out));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot write " + out), std::string::npos) << r.err;
  // The old file must survive whole, so the encoder may not truncate or replace it before the new
  // movie is complete.
  EXPECT_EQ(Contents(out), "old contents");
  EXPECT_EQ(RunShell("ls " + dir_ + " | grep -v big.dov").err, "");  // no temporary file left
}

TEST_F(Hostile, PngSequenceThatChangesSizeWritesNothing) {
  const std::string first = dir_ + "/000.png", second = dir_ + "/001.png";
  ASSERT_EQ(RunShell("convert -size 32x24 xc:red " + first + " && convert -size 33x24 xc:blue " + second).status, 0);
  Result r = RunShell(Enc(dir_ + "/%03d.png " + dir_ + "/out.dov"));
  EXPECT_EQ(r.status, 1);
  // The message names the second file and gives both sizes, the later one first.
  EXPECT_NE(r.err.find(second + ": picture size 33x24 differs from the first picture's 32x24"), std::string::npos)
      << r.err;
  EXPECT_FALSE(Exists(dir_ + "/out.dov"));
}

TEST_F(Hostile, SoundTooSlowForTheMovieIsRefused) {
  // 10 Hz, one sample: a one-frame movie at 30 per second lasts a third of it.
  std::string wav = "RIFF" + std::string("\x26\0\0\0", 4) + "WAVEfmt " + std::string("\x10\0\0\0\x01\0\x01\0", 8) +
                    std::string("\x0a\0\0\0\x14\0\0\0\x02\0\x10\0", 12) + "data" + std::string("\x02\0\0\0\x10\x27", 6);
  Write(dir_ + "/slow.wav", wav);
  // One frame of movie with that sound must be refused with a message and leave no output file.
  Result r = RunShell(Enc("--generate shapes --frames 1 --audio " + dir_ + "/slow.wav " + dir_ + "/out.dov"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("less than one sound sample"), std::string::npos) << r.err;
  EXPECT_FALSE(Exists(dir_ + "/out.dov"));
}

TEST_F(Hostile, DamagedVideoIsNamedByEveryCommandThatDecodesIt) {
  // The fixture's video data is not a picture: every frame decodes as damaged.
  test::FixtureOptions o;
  o.frame_count = 2;
  test::TempFile movie(test::MakeMovie(o));
  const std::string m = movie.path();
  // Four commands decode the pictures in four ways; each must name every damaged frame by number
  // after the "dovatool: " prefix and end with exit code 1.
  for (std::string command : {"frames " + m + " " + dir_ + "/o.y4m", "png " + m + " " + dir_ + "/png",
                              "surface " + m + " " + dir_ + "/o.raw --format 3", "play --headless " + m + " /F"}) {
    Result r = RunShell(Tool(command));
    EXPECT_EQ(r.status, 1) << command;
    EXPECT_NE(r.err.find("dovatool: frame 1: damaged video\n"), std::string::npos) << command << ": " << r.err;
    EXPECT_NE(r.err.find("dovatool: frame 2: damaged video\n"), std::string::npos) << command << ": " << r.err;
  }
}

TEST_F(Hostile, ACutShortMovieIsReadUpToItsEnd) {
  const std::string wav = dir_ + "/tone.wav", movie = dir_ + "/movie.dov";
  // One second of silence at 8000 Hz, 16-bit mono.
  std::string samples(2 * 8000, '\0');
  std::string riff = "RIFF" + std::string("\x24\x3e\0\0", 4) + "WAVEfmt " + std::string("\x10\0\0\0\x01\0\x01\0", 8) +
                     std::string("\x40\x1f\0\0\x80\x3e\0\0\x02\0\x10\0", 12) + "data" + std::string("\0\x3e\0\0", 4);
  Write(wav, riff + samples);
  // Thirty frames at the encoder's default rate with the one second of sound.
  ASSERT_EQ(RunShell(Enc("--generate shapes --size 32x24 --frames 30 --audio " + wav + " " + movie)).status, 0);
  std::string bytes = Contents(movie);
  // Keeping two thirds of the bytes cuts the movie inside its data, so each reader meets the end
  // of the file before the last frame.
  Write(movie, bytes.substr(0, bytes.size() * 2 / 3));
  for (std::string command : {"frames " + movie + " " + dir_ + "/o.y4m", "audio " + movie + " " + dir_ + "/o.wav",
                              "surface " + movie + " " + dir_ + "/o.raw --format 3", "verify " + movie + " 1>&2"}) {
    Result r = RunShell(Tool(command));
    EXPECT_EQ(r.status, 1) << command;
    EXPECT_NE(r.err.find("read error"), std::string::npos) << command << ": " << r.err;
  }
  // The frames before the missing data were written.
  EXPECT_GT(Contents(dir_ + "/o.y4m").size(), 10 * (32 * 24 * 3 / 2 + 6));
}

TEST_F(Hostile, OutputsThatCannotBeWrittenAreNamed) {
  const std::string m = GoodMovie();
  // Every write to /dev/full fails with ENOSPC, whose message text the test expects after the
  // path.
  for (std::string command : {"surface " + m + " /dev/full --format 3", "frames " + m + " /dev/full"}) {
    Result r = RunShell(Tool(command));
    EXPECT_EQ(r.status, 1) << command;
    EXPECT_NE(r.err.find("cannot write /dev/full: No space left on device"), std::string::npos) << r.err;
  }
  // A movie without alpha has no alpha plane to write: refused before any file.
  Result alpha = RunShell(Tool("frames " + m + " " + dir_ + "/o.y4m --alpha " + dir_ + "/a.y4m"));
  EXPECT_EQ(alpha.status, 1);
  EXPECT_NE(alpha.err.find("has no alpha plane"), std::string::npos) << alpha.err;
  EXPECT_FALSE(Exists(dir_ + "/o.y4m"));
  EXPECT_FALSE(Exists(dir_ + "/a.y4m"));
  // png makes its folder, parents included.
  EXPECT_EQ(RunShell(Tool("png " + m + " " + dir_ + "/new/deeper")).status, 0);
  // GoodMovie has three frames and png numbers its files from 000001, so 000003.png is the last
  // frame's picture.
  EXPECT_TRUE(Exists(dir_ + "/new/deeper/000003.png"));
}

TEST_F(Hostile, AudioCountsEveryPacketItRefuses) {
  // One real track; the packets of frames 2 and 3 claim more bytes than their frame holds.
  test::FixtureOptions o;
  o.frame_count = 4;
  o.with_sound = true;
  std::vector<uint8_t> bytes = test::MakeMovie(o);
  const uint32_t format_at = 44 + 4, index_at = 44 + 12;
  // The index holds one 4-byte word per frame starting at index_at, so frame - 1 picks the word of
  // that frame.
  for (uint32_t frame : {2u, 3u}) SetWord(bytes, LoadWord(bytes, index_at + 4 * (frame - 1)) & ~1u, 1000000);
  test::TempFile movie(bytes);
  Result r = RunShell(Tool("audio " + movie.path() + " " + dir_ + "/o.wav"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("frame 2: the packets run past the frame"), std::string::npos) << r.err;
  // Both bad frames are counted in one closing line, so audio goes on past the first refused
  // packet.
  EXPECT_NE(r.err.find("dovatool: 2 damaged packet(s)"), std::string::npos) << r.err;
  // A track at 0 Hz cannot become a WAV file: said, and no file.
  SetWord(bytes, format_at, 0x70000000);
  test::TempFile silent(bytes);
  Result zero = RunShell(Tool("audio " + silent.path() + " " + dir_ + "/z.wav"));
  EXPECT_EQ(zero.status, 1);
  EXPECT_NE(zero.err.find("sample rate of 0 Hz"), std::string::npos) << zero.err;
  EXPECT_FALSE(Exists(dir_ + "/z.wav"));
}

}  // namespace
}  // namespace dova
