// The encoder's block decisions: every candidate that could pay is tried and
// the one of least rate-distortion cost (distortion + lambda x bits) kept.
#pragma once
#include "enc/block_chooser.h"

namespace dova {

class RateDistortionChooser final : public BlockChooser {
 public:
  void StartRows(const PlaneScope&, int, bool) override {}
  void ChooseBlock(const PlaneScope& plane, int x, int y, int previous_type, BlockChoice& best) override;
  bool ChooseScaled(const PlaneScope& plane, int x, int y, double blocks_cost, BlockChoice& best) override;
};

}  // namespace dova
