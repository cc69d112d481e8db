// One track's audio packet: the decoded-bytes word followed by whole blocks,
// decoded block after block until the packet's PCM is delivered.
#pragma once
#include <cstdint>
#include <vector>

#include "audio/audio_decoder.h"

namespace dova {

// Receives each piece of delivered PCM (16-bit samples, channels interleaved).
using AudioPcmSink = void (*)(void* context, const uint8_t* pcm, uint32_t bytes);

// Decodes the packet (packet_length bytes behind its length word: the word
// decoded_bytes D, then the blocks) and hands D bytes of PCM to sink, the last
// block only as far as D still needs. An odd D loses its last byte (half a
// sample). A zero-length packet decodes nothing. Returns false when the
// packet is damaged: too short for its D word, or a block's bits run past the
// packet (the blocks before it are delivered, the rest of D is not).
bool DecodeAudioPacket(AudioDecoder* decoder, const uint8_t* packet, uint32_t packet_length, AudioPcmSink sink,
                       void* context);

// A packet of a track as stored in a frame (the bytes behind its length word).
struct AudioPacketView {
  const uint8_t* data = nullptr;
  uint32_t length = 0;
};

// Decodes a whole track's packets in order with a fresh decoder and returns
// the PCM a ring writer receives (16-bit samples, channels interleaved).
// *damaged (when not null) counts the damaged packets. False when the format
// names no audio coding or the decoder cannot be made.
bool DecodeTrackToPcm(uint32_t track_format, const std::vector<AudioPacketView>& packets, std::vector<int16_t>* pcm,
                      uint32_t* damaged);

}  // namespace dova
