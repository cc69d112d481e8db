// Fuzz target: a sequence of two PNG files through the encoder's PNG
// sequence reader. The first two bytes give the length of the first file;
// the rest of the input is the second file, so pictures of different sizes
// and damaged second pictures meet the reader. Chunk check sums are made
// right before the files are written, so mutations reach past them into
// the chunks' contents. Pictures above a megapixel are left out: decoding
// them again and again under the sanitizers outgrows the fuzzer's memory
// limit, and the reader's own size limit is tested apart.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <zlib.h>

#include "enc/png_reader.h"

namespace {

// Recomputes the check sum of every whole chunk behind the 8-byte signature.
void FixChunkSums(std::vector<uint8_t>& png) {
  size_t at = 8;
  while (at + 12 <= png.size()) {
    const uint32_t length = uint32_t{png[at]} << 24 | uint32_t{png[at + 1]} << 16 | uint32_t{png[at + 2]} << 8 | png[at + 3];
    if (length > png.size() - at - 12) return;
    const uint32_t crc = static_cast<uint32_t>(crc32(0, png.data() + at + 4, length + 4));
    uint8_t* sum = png.data() + at + 8 + length;
    for (int i = 0; i < 4; ++i) sum[i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    at += size_t{length} + 12;
  }
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  std::vector<uint8_t> png(data, data + size);
  FixChunkSums(png);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fwrite(png.data(), 1, png.size(), f);
  std::fclose(f);
}

// False when a file's header declares more than a megapixel.
bool SmallEnough(const uint8_t* png, size_t size) {
  if (size < 24 || png[12] != 'I' || png[13] != 'H' || png[14] != 'D' || png[15] != 'R') return true;
  auto word = [&](size_t at) {
    return uint32_t{png[at]} << 24 | uint32_t{png[at + 1]} << 16 | uint32_t{png[at + 2]} << 8 | png[at + 3];
  };
  return uint64_t{word(16)} * word(20) <= (uint64_t{1} << 20);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static const std::string base = "/tmp/dova-fuzz-png-" + std::to_string(getpid()) + "-";
  size_t first = (size_t{data[0]} << 8 | data[1]) % (size - 1);
  if (!SmallEnough(data + 2, first) || !SmallEnough(data + 2 + first, size - 2 - first)) return 0;
  WriteFile(base + "0.png", data + 2, first);
  WriteFile(base + "1.png", data + 2 + first, size - 2 - first);
  dova::PngSequenceReader reader;
  if (reader.Open(base + "%u.png", data[1] & 1)) {
    dova::Picture picture;
    while (reader.ReadFrame(picture)) {
    }
  }
  std::remove((base + "0.png").c_str());
  std::remove((base + "1.png").c_str());
  return 0;
}
