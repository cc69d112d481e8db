// Encodes one plane: decides every 8x8 block (and scaled 16x16 area) by
// rate-distortion cost, writes the reconstruction the decoder will produce,
// and lays the plane's bits out through the StreamWriter.
#pragma once
#include <cstdint>
#include <random>
#include <vector>

#include "enc/bit_writer.h"
#include "enc/block_candidates.h"
#include "enc/block_choice.h"
#include "enc/motion_search.h"
#include "enc/plane_job.h"
#include "enc/plane_values.h"
#include "enc/stream_writer.h"

namespace dova {

class PlaneEncoder {
 public:
  // Encodes the plane into out (an empty writer; the plane ends at a word
  // boundary). costs carry symbol prices between planes of one kind.
  void Encode(const PlaneJob& job, SymbolCosts& costs, std::mt19937* stress, BitWriter& out, PlaneStats& stats);

 private:
  void LoadBlock(const uint8_t* plane, uint32_t stride, int x, int y, uint8_t out[64]) const;
  void DecideBlock(int x, int y, BlockChoice& best);
  bool DecideScaled(int x, int y, double against, BlockChoice& best);
  void StressBlock(int x, int y, int theme, int theme_value, BlockChoice& c);
  bool StressScaled(int x, int y, int sub_type, BlockChoice& c);
  void Emit(const BlockChoice& c, RowValues& row, RowValues* lower);
  void Place(const BlockChoice& c, int x, int y);

  MotionSearch motion_;
  PlaneJob job_;
  CandidateContext ctx_{};
  RateModel rate_{};
  std::mt19937* stress_ = nullptr;
  PlaneStats* stats_ = nullptr;
  PlaneValues values_;
  RowValues rows_[2];
  StreamWriter writer_;
};

}  // namespace dova
