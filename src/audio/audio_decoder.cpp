/*
 * Builds a track's decoder in one allocation and decodes each block in two steps. DecodeAudioBlock
 * reads, per pass, two 29-bit values for coefficients 0 and 1, one 8-bit quantiser code per band
 * and then the run-coded rest. Only if no read ran past the data does FinishAudioBlock transform,
 * convert and cross-fade the passes. first_block and overlap_tail carry state from block to block.
 */
#include "audio/audio_decoder.h"

#include <cmath>
#include <cstring>
#include <new>

#include "audio/audio_output.h"
#include "base/alloc.h"

namespace dova {

namespace {

// Rounds up to a multiple of 32: 40 gives 64.
size_t Aligned(size_t bytes) { return (bytes + 31) / 32 * 32; }

// Coefficients j ... end − 1 of a run of the given non-zero width. A field
// is followed by its sign bit only when it is not zero: both are peeked
// together and the reader skips what the value used. Inside: the whole run's
// bits lie within the data (no end checks needed). Returns end.
template <bool kInside>
uint32_t DecodeRun(float* coefficients, uint32_t j, uint32_t end, uint32_t width, AudioBitReader* reader,
                   const float* quantisers, const uint32_t* band_edges, uint32_t* band, float* quantiser) {
  // With width 3 four bits are peeked: 0b1101 gives h = 5 with the sign set, so −5·q and 4 bits
  // used; 0b1000 gives h = 0 and uses only 3, the top bit starting the next field.
  const uint32_t magnitude_mask = (1u << width) - 1;
  uint32_t b = *band;
  float q = *quantiser;
  for (; j < end; ++j) {
    // At coefficient 2 · band_edges[b] band b's quantiser takes over; b and q pass in and out
    // through the pointers, so bands carry across runs.
    if (j == 2 * band_edges[b]) q = quantisers[b++];
    uint32_t bits = kInside ? reader->PeekInside(width + 1) : reader->Peek(width + 1);
    uint32_t h = bits & magnitude_mask;
    uint32_t negative = (bits >> width) & (h != 0);
    reader->Skip(width + (h != 0));
    float magnitude = static_cast<float>(h);
    coefficients[j] = q * (negative ? -magnitude : magnitude);
  }
  *band = b;
  *quantiser = q;
  return end;
}

}  // namespace

AudioDecoder* CreateAudioDecoder(uint32_t sample_rate, uint32_t channels, uint32_t variant_flags) {
  const AudioGeometry g = ComputeAudioGeometry(sample_rate, channels, (variant_flags & 1) != 0);
  const size_t n = g.transform_size;
  const size_t record = Aligned(sizeof(AudioDecoder));
  const size_t pcm = Aligned(g.block_bytes);
  const size_t edges = Aligned(sizeof(uint32_t) * (g.band_count + 1));
  const size_t tail = Aligned(g.overlap_bytes);
  const size_t coefficients = Aligned(sizeof(float) * n * g.pass_count);
  const size_t tables = Aligned(AudioTransformBytes(g.transform_size));
  auto* block = static_cast<uint8_t*>(
      AllocBlock(static_cast<uint32_t>(record + pcm + edges + tail + coefficients + tables)));
  if (!block) return nullptr;
  auto* d = new (block) AudioDecoder{};
  uint8_t* p = block + record;
  d->pcm_block = reinterpret_cast<int16_t*>(p);
  p += pcm;
  d->band_edges = reinterpret_cast<uint32_t*>(p);
  p += edges;
  d->overlap_tail = reinterpret_cast<int16_t*>(p);
  p += tail;
  d->coefficients = reinterpret_cast<float*>(p);
  p += coefficients;
  BuildAudioTransform(&d->transform, g.transform_size, p);

  d->transform_size = g.transform_size;
  // Rounded to float once: N = 256 gives 0.125.
  d->output_scale = static_cast<float>(2.0L / std::sqrt(static_cast<long double>(n)));
  d->block_bytes = g.block_bytes;
  d->overlap_bytes = g.overlap_bytes;
  d->pass_count = g.pass_count;
  d->first_block = 1;
  d->band_count = g.band_count;
  std::memcpy(d->band_edges, g.band_edges, sizeof(uint32_t) * (g.band_count + 1));
  d->variant_flags = g.dct ? 1 : 0;
  std::memset(d->pcm_block, 0, g.block_bytes);
  std::memset(d->overlap_tail, 0, g.overlap_bytes);
  return d;
}

void DestroyAudioDecoder(AudioDecoder* decoder) {
  if (!decoder) return;
  // The record was built with placement new inside the block, so its destructor is called
  // explicitly.
  decoder->~AudioDecoder();
  FreeBlock(decoder);
}

void ResetAudioDecoder(AudioDecoder* decoder) {
  decoder->first_block = 1;
  std::memset(decoder->overlap_tail, 0, decoder->overlap_bytes);
}

void DecodeBandCoefficients(float* coefficients, uint32_t n, AudioBitReader* reader, const float* quantisers,
                            const uint32_t* band_edges) {
  uint32_t j = 2, b = 0;
  float q = 0.0f;
  while (j < n) {
    // A clear flag bit means one group; a set one is followed by a 4-bit index into
    // kAudioRunLengths. Groups are eight coefficients, cut at n.
    uint32_t run = reader->Read(1) ? kAudioRunLengths[reader->Read(4)] : 1;
    uint32_t end = j + 8 * run;
    if (end > n) end = n;
    uint32_t width = reader->Read(4);
    if (width == 0) {
      std::memset(coefficients + j, 0, sizeof(float) * (end - j));
      // A zero run bypasses DecodeRun, so the band edges it passed are stepped over here; an edge
      // exactly at end is left for DecodeRun's equality check.
      j = end;
      while (2 * band_edges[b] < end) q = quantisers[b++];
      continue;
    }
    // A run takes at most (end − j)(width + 1) bits; when they all lie eight bytes clear of the
    // end, the loads skip the bounds check.
    if (reader->Holds(size_t{end - j} * (width + 1))) {
      j = DecodeRun<true>(coefficients, j, end, width, reader, quantisers, band_edges, &b, &q);
    } else {
      j = DecodeRun<false>(coefficients, j, end, width, reader, quantisers, band_edges, &b, &q);
    }
  }
}

bool DecodeAudioBlock(AudioDecoder* decoder, const uint8_t* block_start, size_t size, const int16_t** pcm,
                      uint32_t* delivered_bytes, size_t* used_bytes) {
  const uint32_t n = decoder->transform_size;
  AudioBitReader reader(block_start, size);
  if (decoder->variant_flags & 1) reader.Read(2);
  float quantisers[kMaxBands];
  for (uint32_t p = 0; p < decoder->pass_count; ++p) {
    float* a = decoder->coefficients + p * n;
    a[0] = UnpackAudioValue(reader.Read(29));
    a[1] = UnpackAudioValue(reader.Read(29));
    for (uint32_t b = 0; b < decoder->band_count; ++b) quantisers[b] = AudioQuantiser(reader.Read(8));
    DecodeBandCoefficients(a, n, &reader, quantisers, decoder->band_edges);
  }
  // Bits past the data read as zero, so this one check rejects the block before pcm_block or the
  // held tail change.
  if (reader.overrun()) return false;
  FinishAudioBlock(decoder);
  if (pcm) *pcm = decoder->pcm_block;
  if (delivered_bytes) *delivered_bytes = decoder->block_bytes - decoder->overlap_bytes;
  // Bits rounded up to whole 32-bit words: 70 bits give 12 bytes.
  if (used_bytes) *used_bytes = reader.bytes_loaded();
  return true;
}

void FinishAudioBlock(AudioDecoder* decoder) {
  const uint32_t n = decoder->transform_size;
  const bool dct = decoder->variant_flags & 1;
  for (uint32_t p = 0; p < decoder->pass_count; ++p) {
    float* a = decoder->coefficients + p * n;
    if (dct) {
      InverseDct(decoder->transform, a);
    } else {
      InverseRealDft(decoder->transform, a);
    }
  }
  const AudioKernels& kernels = decoder->transform.kernels;
  if (decoder->pass_count == 2) {
    kernels.convert_stereo(decoder->coefficients, decoder->coefficients + n, n, decoder->output_scale,
                           decoder->pcm_block);
  } else {
    kernels.convert_mono(decoder->coefficients, n, decoder->output_scale, decoder->pcm_block);
  }
  const uint32_t k = decoder->overlap_bytes / 2;
  if (decoder->first_block) {
    decoder->first_block = 0;
  } else {
    BlendAudioOverlap(decoder->overlap_tail, decoder->pcm_block, k);
  }
  // Keeps the last k samples for the next blend: block_bytes 4096 and overlap_bytes 256 give k =
  // 128 and keep samples 1920 ... 2047.
  std::memcpy(decoder->overlap_tail, decoder->pcm_block + decoder->block_bytes / 2 - k, decoder->overlap_bytes);
}

}  // namespace dova
