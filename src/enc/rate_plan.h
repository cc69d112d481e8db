// A bit-rate plan: given the frames' sizes at one quality (measured by a
// first pass, or expected by a size model), the quality of each frame, as
// high as every window of frames allows. A frame's size is taken to double every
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
// window, window_bytes its budget. past: the bytes of the frames before the
// planned ones (newest last), which count in the first windows as they
// are. The windows planned are those ending at a planned frame: nothing
// follows the last one. Qualities are kept within [bottom, top] (a window
// that even bottom overfills is left so).
RatePlan PlanQualities(const std::vector<double>& sizes, float first_quality, double points_per_doubling,
                       uint64_t window_frames, double window_bytes, float bottom, float top,
                       const std::vector<double>& past = {});

}  // namespace dova
