/*
 * Decodes a track's audio packets into 16-bit PCM. DecodeAudioPacket reads the packet's
 * decoded-bytes word, then calls DecodeAudioBlock block after block, advancing by the bytes each
 * block used and handing each block's PCM to a sink callback. DecodeTrackToPcm makes one decoder
 * for the whole track, sends every packet through it with AppendPcm collecting into a vector, and
 * counts the packets that fail.
 */
#include "audio/audio_packet.h"

#include <cstring>

namespace dova {

bool DecodeAudioPacket(AudioDecoder* decoder, const uint8_t* packet, uint32_t packet_length, AudioPcmSink sink,
                       void* context) {
  if (packet_length == 0) return true;
  if (packet_length < 4) return false;
  uint32_t remaining;
  std::memcpy(&remaining, packet, 4);
  // Clearing bit 0 keeps the count to whole 16-bit samples: a word of 4097 delivers 4096 bytes.
  remaining &= ~1u;
  uint32_t offset = 4;
  while (remaining > 0) {
    const int16_t* pcm = nullptr;
    uint32_t delivered = 0;
    size_t used = 0;
    if (!DecodeAudioBlock(decoder, packet + offset, packet_length - offset, &pcm, &delivered, &used)) return false;
    // The last block is cut to what the word still needs: with 1000 bytes left and 1920 delivered,
    // only 1000 reach the sink and the loop ends.
    uint32_t n = delivered < remaining ? delivered : remaining;
    remaining -= n;
    sink(context, reinterpret_cast<const uint8_t*>(pcm), n);
    // offset is clamped to packet_length, so packet_length − offset never wraps below zero even
    // when a block reports more used bytes than remain.
    offset = used < packet_length - offset ? offset + static_cast<uint32_t>(used) : packet_length;
  }
  return true;
}

namespace {
void AppendPcm(void* context, const uint8_t* pcm, uint32_t bytes) {
  auto* out = static_cast<std::vector<int16_t>*>(context);
  size_t at = out->size();
  out->resize(at + bytes / 2);
  // Only whole samples are copied: bytes / 2 × 2 drops a trailing odd byte.
  std::memcpy(out->data() + at, pcm, bytes / 2 * 2);
}
}  // namespace

bool DecodeTrackToPcm(uint32_t track_format, const std::vector<AudioPacketView>& packets, std::vector<int16_t>* pcm,
                      uint32_t* damaged) {
  const bool dft = (track_format & kTrackDft) != 0;
  // When both flags are set, the DFT variant wins.
  const bool dct = !dft && (track_format & kTrackDct) != 0;
  if (!dft && !dct) return false;
  AudioDecoder* decoder =
      CreateAudioDecoder(track_format & 0xFFFF, (track_format & kTrackStereo) ? 2 : 1, dct ? 1 : 0);
  if (!decoder) return false;
  uint32_t bad = 0;
  for (const AudioPacketView& p : packets) {
    // A damaged packet is counted and decoding goes on with the same decoder; the PCM its earlier
    // blocks delivered stays in *pcm.
    if (!DecodeAudioPacket(decoder, p.data, p.length, AppendPcm, pcm)) ++bad;
  }
  DestroyAudioDecoder(decoder);
  if (damaged) *damaged = bad;
  return true;
}

}  // namespace dova
