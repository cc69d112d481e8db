// libvorbis as a peer for the decode benchmark: encodes a clip once into
// packets in memory and decodes them all on request.
#pragma once
#include <cstdint>
#include <vector>

#ifdef DOVA_BENCH_VORBIS
namespace dova {

class VorbisPeer {
 public:
  VorbisPeer(const std::vector<int16_t>& samples, uint32_t rate, uint32_t channels, uint32_t bitrate);
  // Decodes every packet; returns the number of frames produced.
  uint64_t Decode() const;
  uint64_t bytes() const { return bytes_; }

 private:
  struct Packet {
    std::vector<uint8_t> data;
    int64_t granule;
    bool first, last;
  };
  std::vector<Packet> headers_, packets_;
  uint64_t bytes_ = 0;
};

}  // namespace dova
#endif
