// The texts made from playback figures: times, the statistics line and the
// playback summary.
#pragma once
#include <cstddef>
#include <string>

#include "core/statistics.h"

namespace dova {

// Writes t milliseconds as words ("1 minute 1 second") into buffer (at least
// 64 bytes); returns buffer.
char* TimeText(char* buffer, uint32_t t);

// The one-line statistics band shown after every frame.
std::string StatisticsLineText(const RecentStats& stats);

// The summary shown at the end of playback. style is the blitting style's
// name; the video mode is the screen's size and depth.
std::string SummaryText(const PlaybackSummary& s, const char* style, int screen_width, int screen_height,
                        int bits_per_pixel);

}  // namespace dova
