// The audio decoder of one track: parses a block's run-coded band
// coefficients, transforms each pass, converts to 16-bit PCM and blends the
// block into the one before.
#pragma once
#include <cstddef>
#include <cstdint>

#include "audio/audio_bit_reader.h"
#include "audio/audio_tables.h"
#include "audio/audio_transform.h"

namespace dova {

struct AudioDecoder {
  uint32_t transform_size;  // N
  float output_scale;       // 2 / sqrt(N)
  uint32_t block_bytes;     // 2 × base × channels
  uint32_t overlap_bytes;   // block_bytes / 16
  uint32_t pass_count;      // 1 (DFT variant) or channels (DCT variant)
  int16_t* pcm_block;       // block_bytes / 2 samples of the last decoded block
  uint32_t first_block;     // 1 until the first block is decoded
  uint32_t band_count;
  uint32_t* band_edges;     // band_count + 1 entries, in units of two coefficients
  int16_t* overlap_tail;    // the held-back last overlap_bytes of the previous block
  uint32_t variant_flags;   // bit 0: DCT variant
  float* coefficients;      // pass_count × N values: this decoder's coefficient buffer
  AudioTransform transform;
};

// A decoder for a track's own sample rate, 1 or 2 channels and the variant
// (variant_flags bit 0: DCT). Null when memory is short. One allocation;
// nothing is allocated afterwards.
AudioDecoder* CreateAudioDecoder(uint32_t sample_rate, uint32_t channels, uint32_t variant_flags);
// Frees the decoder; null is ignored.
void DestroyAudioDecoder(AudioDecoder* decoder);
// Forgets the block before: the next block is decoded as a stream's first,
// exactly as by a new decoder (a jump in the stream: a seek, a new round).
void ResetAudioDecoder(AudioDecoder* decoder);

// Decodes the block at block_start, whose packet has size bytes left from
// there, into decoder->pcm_block. On success sets *pcm (pcm_block),
// *delivered_bytes (block_bytes − overlap_bytes) and *used_bytes (the whole
// words the block took: where the next block starts), each when not null.
// Returns false, leaving the decoder unchanged, when the block's bits run
// past size bytes.
bool DecodeAudioBlock(AudioDecoder* decoder, const uint8_t* block_start, size_t size, const int16_t** pcm,
                      uint32_t* delivered_bytes, size_t* used_bytes);

// The run decoder of one pass: coefficients 2 ... n − 1 from the reader, with
// the band quantisers and band edges of the track.
void DecodeBandCoefficients(float* coefficients, uint32_t n, AudioBitReader* reader, const float* quantisers,
                            const uint32_t* band_edges);

// The second half of a block: transforms the passes in decoder->coefficients,
// converts, interleaves and blends them into pcm_block and keeps the new tail.
// The encoder calls it on its own quantised coefficients.
void FinishAudioBlock(AudioDecoder* decoder);

}  // namespace dova
