/*
 * Runs libvorbis's analysis pipeline once over interleaved 16-bit samples and keeps the three
 * header packets and every audio packet in memory, each with its granule position and first and
 * last marks, summing only the audio packets' bytes. Decode wraps the stored bytes in ogg_packet
 * views, feeds the headers to set up a fresh decoder, then synthesizes every audio packet and
 * counts the PCM frames it yields, discarding the samples. Each Decode call builds and clears its
 * own decoder state, so repeated calls do the same work.
 */
#include "vorbis_peer.h"

#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>

namespace dova {

VorbisPeer::VorbisPeer(const std::vector<int16_t>& samples, uint32_t rate, uint32_t channels, uint32_t bitrate) {
  vorbis_info info;
  vorbis_info_init(&info);
  // Only the nominal bitrate is given; the -1 maximum and minimum leave those limits unset.
  vorbis_encode_init(&info, static_cast<long>(channels), static_cast<long>(rate), -1, static_cast<long>(bitrate), -1);
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_packet h[3];
  vorbis_analysis_headerout(&dsp, &comment, &h[0], &h[1], &h[2]);
  for (ogg_packet& p : h) headers_.push_back({{p.packet, p.packet + p.bytes}, p.granulepos, p.b_o_s != 0, p.e_o_s != 0});
  // drain pushes every block that is ready through analysis and the bitrate manager and stores
  // each packet released; it runs after every write so packets are collected as they become ready.
  auto drain = [&] {
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet p;
      while (vorbis_bitrate_flushpacket(&dsp, &p) == 1) {
        packets_.push_back({{p.packet, p.packet + p.bytes}, p.granulepos, p.b_o_s != 0, p.e_o_s != 0});
        bytes_ += static_cast<uint64_t>(p.bytes);
      }
    }
  };
  const size_t frames = samples.size() / channels;
  // Samples go in chunks of at most 1024 frames; e.g. 441,000 frames make 430 full chunks and a
  // last one of 680.
  for (size_t at = 0; at < frames; at += 1024) {
    size_t n = frames - at < 1024 ? frames - at : 1024;
    float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
    for (size_t i = 0; i < n; ++i)
      for (uint32_t c = 0; c < channels; ++c) buffer[c][i] = samples[(at + i) * channels + c] / 32768.0f;
    vorbis_analysis_wrote(&dsp, static_cast<int>(n));
    drain();
  }
  // Writing zero frames marks the end of input, so the final drain collects the last packets.
  vorbis_analysis_wrote(&dsp, 0);
  drain();
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
}

uint64_t VorbisPeer::Decode() const {
  vorbis_info info;
  vorbis_info_init(&info);
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  // The ogg_packet points at the stored bytes without copying; packet numbers run on from the
  // headers through the audio packets.
  auto as_ogg = [](const Packet& k, int64_t number) {
    ogg_packet p{};
    p.packet = const_cast<unsigned char*>(k.data.data());
    p.bytes = static_cast<long>(k.data.size());
    p.b_o_s = k.first;
    p.e_o_s = k.last;
    p.granulepos = k.granule;
    p.packetno = number;
    return p;
  };
  int64_t number = 0;
  for (const Packet& k : headers_) {
    ogg_packet p = as_ogg(k, number++);
    vorbis_synthesis_headerin(&info, &comment, &p);
  }
  vorbis_dsp_state dsp;
  vorbis_synthesis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  uint64_t frames = 0;
  for (const Packet& k : packets_) {
    ogg_packet p = as_ogg(k, number++);
    // A packet that fails synthesis adds no block, but any PCM already pending is still drained
    // below.
    if (vorbis_synthesis(&block, &p) == 0) vorbis_synthesis_blockin(&dsp, &block);
    float** pcm;
    int n;
    // Takes all PCM available, counts its frames and marks it consumed.
    while ((n = vorbis_synthesis_pcmout(&dsp, &pcm)) > 0) {
      frames += static_cast<uint64_t>(n);
      vorbis_synthesis_read(&dsp, n);
    }
  }
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return frames;
}

}  // namespace dova
