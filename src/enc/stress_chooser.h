// The stress mode's choices: random valid block types, contents, scaled
// areas, batches, fills, code tables and forms, so that a short movie shows
// the decoder every form the bitstream has. The same seed gives the same
// movie.
#pragma once
#include <cstdint>
#include <random>

#include "enc/block_chooser.h"
#include "enc/stream_chooser.h"

namespace dova {

class StressChooser final : public BlockChooser, public StreamChooser {
 public:
  explicit StressChooser(uint32_t seed) : rng_(seed) {}

  // Before each frame: keep_allowed when the blocks may keep the target's
  // samples (a predicted frame whose target holds a decoded frame).
  void StartFrame(bool keep_allowed) { keep_allowed_ = keep_allowed; }

  void StartRows(const PlaneScope& plane, int y, bool pair) override;
  void ChooseBlock(const PlaneScope& plane, int x, int y, int previous_type, BlockChoice& c) override;
  bool ChooseScaled(const PlaneScope& plane, int x, int y, double blocks_cost, BlockChoice& c) override;

  bool MergeBatches(float merged_cost, float separate_cost) override;
  bool SpellOutFill() override;
  CoderChoice Coder(const uint32_t count[16]) override;

 private:
  void Block(const PlaneScope& plane, int x, int y, int theme, BlockChoice& c);
  bool Scaled(const PlaneScope& plane, int x, int y, int sub_type, BlockChoice& c);

  std::mt19937 rng_;
  bool keep_allowed_ = false;
  int theme_ = 0;  // what every block of the current row pair is alike in
  int theme_value_ = 0;
};

}  // namespace dova
