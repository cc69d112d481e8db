// The layout decisions the stream writer leaves to a chooser: which batches
// of a value stream become one, which all-equal batches are spelled out, and
// each stream's coder. CheapestStreams takes what costs least; the stress
// chooser takes random valid choices.
#pragma once
#include <cstdint>

#include "enc/symbol_coder_choice.h"

namespace dova {

// The cost of what cannot be coded.
constexpr float kNoCost = 1e30f;

class StreamChooser {
 public:
  virtual ~StreamChooser() = default;
  // True when a batch and the next one are sent as one batch, at
  // merged_cost bits (kNoCost: not codable as one) instead of separate_cost.
  virtual bool MergeBatches(float merged_cost, float separate_cost) = 0;
  // True when an all-equal batch that could be sent as a fill is sent in full.
  virtual bool SpellOutFill() = 0;
  // The coder of a stream whose symbols occur count[v] times.
  virtual CoderChoice Coder(const uint32_t count[16]) = 0;
};

class CheapestStreams final : public StreamChooser {
 public:
  bool MergeBatches(float merged_cost, float separate_cost) override { return merged_cost <= separate_cost; }
  bool SpellOutFill() override { return false; }
  CoderChoice Coder(const uint32_t count[16]) override { return ChooseCoder(count); }
};

}  // namespace dova
