// Fuzz target: a sequence of two PNG files through the encoder's PNG
// sequence reader. The first two bytes give the length of the first file;
// the rest of the input is the second file, so pictures of different sizes
// and damaged second pictures meet the reader.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "enc/png_reader.h"

namespace {

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static const std::string base = "/tmp/dova-fuzz-png-" + std::to_string(getpid()) + "-";
  size_t first = (size_t{data[0]} << 8 | data[1]) % (size - 1);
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
