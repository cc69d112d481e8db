// Fuzz target: a YUV4MPEG2 stream through the encoder's reader, header and
// every frame (up to 16), as dovaenc reads its input.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "enc/y4m_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/dova-fuzz-y4m-" + std::to_string(getpid()) + ".y4m";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  dova::Y4mReader reader;
  if (reader.Open(path)) {
    dova::Picture picture;
    // Large pictures cost time, not coverage: their frames are not read.
    if (uint64_t{reader.width()} * reader.height() <= 1u << 20)
      for (int n = 0; n < 16 && reader.ReadFrame(picture); ++n) {
      }
  }
  std::remove(path.c_str());
  return 0;
}
