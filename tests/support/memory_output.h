// A video output into memory for the player's tests: 32-bit pixels, the
// window's frame and screen figures from the platform window, any displayed
// size accepted, and a record of what it was asked to do.
#pragma once
#include "player/video_output.h"

namespace dova {

const VideoOutputOps& MemoryOutput();

// What the memory surface last received, for tests.
struct MemoryOutputRecord {
  uint32_t open_options = 0;
  int presents = 0;       // present calls
  int whole_presents = 0;  // present calls for the whole buffer
  int band_draws = 0;
  int32_t band_x = 0, band_y = 0, band_width = 0, band_height = 0;
  uint32_t band_peak = 0;  // the brightest green of the last band drawn
  int32_t position_x = 0, position_y = 0;
  int32_t displayed_width = 0, displayed_height = 0;
};
const MemoryOutputRecord& MemoryOutputLog(const OutputBuffer* buffer);

}  // namespace dova
