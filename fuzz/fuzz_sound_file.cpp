// Fuzz target: a sound file (WAV, FLAC, Ogg or anything else libsndfile
// recognises) through the encoder's reader, with the mix-down to a clip.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "enc/audio_sound_file.h"

// libsndfile leaks the Vorbis state of an Ogg file it fails to open (its
// own failure path: no handle reaches the caller, so nothing can free it).
extern "C" const char* __lsan_default_suppressions() { return "leak:vorbis_info_init\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/dova-fuzz-sound-" + std::to_string(getpid());
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  dova::SoundClip clip;
  std::string error;
  dova::ReadSoundFile(path, &clip, &error);
  std::remove(path.c_str());
  return 0;
}
