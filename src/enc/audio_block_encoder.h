// Codes one audio block: forward transform of each pass, band quantisers
// from a masking model and a precision step, run lengths and coefficient
// widths chosen for the fewest bits, and the decoder's own reconstruction.
#pragma once
#include <cstdint>
#include <vector>

#include "audio/audio_decoder.h"
#include "audio/audio_tables.h"
#include "audio/audio_transform.h"

namespace dova {

class AudioBlockEncoder {
 public:
  AudioBlockEncoder() = default;
  ~AudioBlockEncoder();
  AudioBlockEncoder(const AudioBlockEncoder&) = delete;
  AudioBlockEncoder& operator=(const AudioBlockEncoder&) = delete;

  // Prepares for a track; false when memory is short.
  bool Open(uint32_t sample_rate, uint32_t channels, bool dct);
  const AudioGeometry& geometry() const { return geometry_; }

  // Transforms one block: base × channels interleaved samples.
  void Analyse(const int16_t* samples);
  // Bits the analysed block takes at a precision step (whole words). Each
  // step up makes every band quantiser about 1.33 dB finer.
  uint32_t CountBits(int precision);
  // Appends the block coded at the precision step and returns its decoded
  // PCM (block_bytes / 2 samples, blended with the previous block); the first
  // delivered_bytes() / 2 samples are the block's output.
  const int16_t* Write(int precision, std::vector<uint8_t>* out);

 private:
  struct Run {
    uint32_t code;   // 16: the one-group run, else the index into the run lengths
    uint32_t width;
    uint32_t end;    // first coefficient after the run
  };
  void Quantise(int precision);
  // Fewest bits for the coefficients 2 ... N − 1 of one pass; fills runs_ when asked.
  uint32_t PlanRuns(const int32_t* h, bool keep_runs);

  AudioGeometry geometry_;
  std::vector<float> transform_storage_;
  AudioTransform transform_;
  AudioDecoder* decoder_ = nullptr;  // reconstructs the blocks exactly as the decoder will
  std::vector<float> analysed_;      // pass_count × N coefficients
  std::vector<float> band_level_;    // pass_count × band_count: quantiser index of the masking level
  std::vector<int32_t> quantised_;   // pass_count × N
  std::vector<uint32_t> indices_;    // pass_count × band_count
  std::vector<uint32_t> packed_;     // pass_count × 2
  std::vector<Run> runs_;
  std::vector<uint32_t> plan_cost_, plan_choice_;
};

}  // namespace dova
