// Fuzzes the audio packet decoder through the track ring writer. The first
// byte chooses the track (rate class, channels, variant), the ring size and
// plain or vector routines; the rest, copied into an exactly sized buffer, is
// one or more packets, each behind a 16-bit length.
#include <cstdint>
#include <cstring>
#include <vector>

#include "audio/track_ring.h"
#include "base/cpu.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const uint32_t kRates[] = {44100, 22050, 11025, 8000};
  const uint8_t choice = data[0];
  dova::SetCpuMask(choice & 32 ? 0 : ~0u);
  uint32_t format = kRates[choice & 3];
  if (choice & 4) format |= dova::kTrackStereo;
  format |= (choice & 8) ? dova::kTrackDft : dova::kTrackDct;
  dova::TrackRingSetup setup;
  setup.track_max_decoded = (choice & 16) ? 300 : 20000;  // small rings overflow
  setup.track_format = format;
  setup.output_rate = format & 0xFFFF;
  dova::TrackRing ring{};
  if (!dova::OpenTrackRing(&ring, setup)) return 0;
  size_t at = 1;
  while (at + 2 <= size) {
    uint32_t length = data[at] | (data[at + 1] << 8);
    at += 2;
    if (length > size - at) length = static_cast<uint32_t>(size - at);
    std::vector<uint8_t> packet(data + at, data + at + length);
    dova::WriteTrackPcm(&ring, packet.data(), length);
    uint8_t drain[4096];
    dova::ReadTrackPcm(&ring, drain, sizeof drain);
    at += length;
  }
  dova::CloseTrackRing(&ring);
  return 0;
}
