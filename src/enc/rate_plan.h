// A bit-rate plan from a first pass: given every frame's size at one
// constant quality, the quality of each frame for the second pass, as high
// as every window of frames allows. A frame's size is taken to double every
// `points_per_doubling` quality points; each window's quality is the
// constant quality that would just fill its budget, and a frame takes the
// lowest quality of the windows it belongs to, so that no window overfills
// (under the model) while frames outside the tight windows keep theirs.
#pragma once
#include <cstdint>
#include <vector>

namespace dova {

struct RatePlan {
  std::vector<float> quality;        // per frame
  std::vector<double> planned_size;  // the size the model expects at that quality, bytes
};

// sizes: bytes per frame at first_quality. window_frames >= 1 frames per
// window, window_bytes its budget. Qualities are kept within [0, top].
RatePlan PlanQualities(const std::vector<uint32_t>& sizes, float first_quality, double points_per_doubling,
                       uint64_t window_frames, uint64_t window_bytes, float top);

}  // namespace dova
