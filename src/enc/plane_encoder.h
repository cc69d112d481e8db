// Encodes one plane: has every 8x8 block (and scaled 16x16 area) decided by
// its block chooser (by rate-distortion cost unless another is given),
// writes the reconstruction the decoder will produce, and lays the plane's
// bits out through the StreamWriter.
#pragma once
#include <cstdint>
#include <vector>

#include "enc/bit_writer.h"
#include "enc/block_chooser.h"
#include "enc/motion_search.h"
#include "enc/plane_job.h"
#include "enc/plane_values.h"
#include "enc/rate_distortion_chooser.h"
#include "enc/stream_chooser.h"
#include "enc/stream_writer.h"

namespace dova {

class PlaneEncoder {
 public:
  // Encodes the plane into out (an empty writer; the plane ends at a word
  // boundary). costs carry symbol prices between planes of one kind.
  void Encode(const PlaneJob& job, SymbolCosts& costs, BitWriter& out, PlaneStats& stats);

  // Other choosers for the planes that follow (null: the rate-distortion
  // chooser, the cheapest streams); they must outlive the encoding.
  void UseChoosers(BlockChooser* blocks, StreamChooser* streams);

 private:
  void Emit(const BlockChoice& c, RowValues& row, RowValues* lower);
  void Place(const BlockChoice& c, int x, int y);

  MotionSearch motion_;
  PlaneJob job_;
  CandidateContext ctx_{};
  RateModel rate_{};
  RateDistortionChooser rate_distortion_;
  CheapestStreams cheapest_;
  BlockChooser* blocks_ = nullptr;
  StreamChooser* streams_ = nullptr;
  PlaneStats* stats_ = nullptr;
  PlaneValues values_;
  RowValues rows_[2];
  StreamWriter writer_;
};

}  // namespace dova
