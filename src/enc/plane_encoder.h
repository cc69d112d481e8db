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
#include "enc/plane_values.h"
#include "enc/stream_writer.h"

namespace dova {

struct PlaneJob {
  const uint8_t* source = nullptr;  // width x height samples (edges already padded)
  uint32_t source_stride = 0;
  const uint8_t* reference = nullptr;  // the previous picture (stride `stride`)
  uint8_t* target = nullptr;           // receives the reconstruction
  uint32_t stride = 0;
  uint32_t width = 0, height = 0;      // decode size, multiples of 8
  bool key = false;                    // no block may read the reference
  bool old_revision = false;           // colours are stored as sign and magnitude
  bool allow_keep = false;             // stress: types that keep the target's samples
  bool fast = false;                   // predicted vectors only, fewer quantiser and level trials
  float lambda = 1;
  int q = 8;                           // base quantiser
  int8_t* vectors = nullptr;           // per block (dx, dy): last frame's in, this frame's out
  const int8_t* hints = nullptr;       // luma vectors for a chroma plane, or null
  uint32_t hint_columns = 0;
};

struct PlaneStats {
  uint64_t blocks[16] = {};  // 8x8 blocks by type (a scaled area counts four type-1 blocks)
  uint64_t scaled[16] = {};  // scaled areas by sub-type
  bool scan[16] = {};        // run scan orders used
  StreamFormCoverage forms;
  void Merge(const PlaneStats& o);
};

class PlaneEncoder {
 public:
  // Encodes the plane into out (an empty writer; the plane ends at a word
  // boundary). costs carry symbol prices between planes of one kind.
  void Encode(const PlaneJob& job, SymbolCosts& costs, std::mt19937* stress, BitWriter& out, PlaneStats& stats);

 private:
  void LoadBlock(const uint8_t* plane, uint32_t stride, int x, int y, uint8_t out[64]) const;
  bool MotionValid(int x, int y, int mx, int my) const;
  void SearchMotion(int x, int y, const uint8_t src[64], int& best_x, int& best_y);
  void DecideBlock(int x, int y, BlockChoice& best);
  bool DecideScaled(int x, int y, double against, BlockChoice& best);
  void StressBlock(int x, int y, int theme, int theme_value, BlockChoice& c);
  bool StressScaled(int x, int y, int sub_type, BlockChoice& c);
  void Emit(const BlockChoice& c, RowValues& row, RowValues* lower);
  void Place(const BlockChoice& c, int x, int y);

  uint32_t searched_[31][31] = {};  // SearchMotion's stamp per vector
  uint32_t vector_penalty_[31][31] = {};  // the search's price of each vector's bits
  uint16_t vector_penalty16_[31][40] = {};  // the same capped at 16 bits, rows padded for 8-lane reads
  uint32_t exhaustive_from_ = 0;  // the distance from which the search tries every vector
  uint32_t search_stamp_ = 0;
  std::vector<uint16_t> quad_sums_;  // 4x4 totals of the reference at every position
  std::vector<uint32_t> column_sums_;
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
