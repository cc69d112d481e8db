/*
 * Checks the player's report text: TimeText's wording for each span of milliseconds,
 * StatisticsLineText's one-line running figures from a RecentStats, and SummaryText's multi-line
 * report built from a PlaybackSummary plus the blitting style and video mode passed beside it.
 * OneSecondAt2997 gives the shared one-second playback that the last two tests vary.
 */
#include <gtest/gtest.h>

#include "player/summary_text.h"

namespace dova {
namespace {

TEST(TimeText, WordsForEveryRange) {
  struct {
    uint32_t ms;
    const char* text;
  } cases[] = {
      {0, "0 milliseconds"},       {1, "1 millisecond"},          {999, "999 milliseconds"},
      {1000, "1 second"},          {2500, "2 seconds"},           {61500, "1 minute 1 second"},
      {120000, "2 minutes 0 seconds"}, {3600000, "1 hour 0 minutes"}, {7260000, "2 hours 1 minute"},
  };
  char buffer[64];
  // TimeText fills the caller's buffer and returns it. The cases change unit at 1000 ms, 60 s and
  // 1 h, use the singular for exactly 1, and show 2500 ms as 2 seconds, so the remainder is
  // dropped.
  for (auto c : cases) EXPECT_STREQ(TimeText(buffer, c.ms), c.text) << c.ms;
}

TEST(StatisticsLine, FormatsRatesAndPercentages) {
  RecentStats r{};
  r.frame = 42;
  r.window_frames = 29;
  r.elapsed_ms = 1000;
  r.video_ms = 250;
  r.audio_ms = 50;
  r.blit_ms = 100;
  r.read_ms = 10;
  r.idle_read_ms = 20;
  r.background_read_ms = 5;
  r.buffer_size = 99;
  r.buffer_filled = 49;
  r.data_rate = 123456;
  // Vid, Aud and Blit are shares of elapsed_ms: 250, 50 and 100 of 1000 give 25%, 5% and 10%. FPS
  // 29.0 matches the 29 window frames in that one second.
  EXPECT_EQ(StatisticsLineText(r),
            "Fr: 42, FPS: 29.0, Buf: 50%, Vid: 25%, Aud: 5%, Blit: 10%, Read: 3%, Back: 0%, Rate: 123456");
}

// Rates are numerator over denominator. 2997/100 is 29.97, which the report shows as 29.9, so the
// second decimal is cut rather than rounded.
PlaybackSummary OneSecondAt2997() {
  PlaybackSummary s{};
  s.width = 640;
  s.height = 480;
  s.play_ms = 1000;
  s.file_rate_numerator = s.rate_numerator = 2997;
  s.file_rate_denominator = s.rate_denominator = 100;
  s.frame_count = 605;
  s.frames_played = 30;
  s.video_ms = 333;
  s.slowest_ms = 40;
  s.slowest_frame = 7;
  s.second_slowest_ms = 0;
  s.second_slowest_frame = 9;
  s.open_ms = 61500;
  return s;
}

TEST(SummaryText, FollowsTheFormatLineByLine) {
  PlaybackSummary s = OneSecondAt2997();
  std::string text = SummaryText(s, "DIB section", 1024, 768, 24);
  // rfind starting at position 0 can only match at the very start, so this checks that the header
  // opens the text.
  EXPECT_EQ(text.rfind("Video: 640 x 480 at 29.9 frames/sec\nTotal frames: 605\n\n", 0), 0u) << text;
  EXPECT_NE(text.find("Frame rate played: 29.9 frames/sec\n"), std::string::npos);
  // The obtained rate matches frames_played over play_ms, 30 in 1000 ms. The decompressing share
  // is video_ms over play_ms, 333 of 1000.
  EXPECT_NE(text.find("Frame rate obtained: 30.0 frames/sec\n"), std::string::npos);
  EXPECT_NE(text.find("Percentage spent decompressing video: 33.3\n"), std::string::npos);
  EXPECT_NE(text.find("Total playback time: 1 second\nTotal open time: 1 minute 1 second\n"), std::string::npos);
  // A slowest time of 40 ms gives 25.0 frames/sec. The 0 ms second slowest shows as 1000.0, the
  // figure for 1 ms.
  EXPECT_NE(text.find("Slowest frame: 7 (25.0 frames/sec)\nSecond slowest frame: 9 (1000.0 frames/sec)\n\n"),
            std::string::npos);
  EXPECT_NE(text.find("Blitting style: DIB section\nVideo mode: 1024 x 768 at 24 bits\n"), std::string::npos);
}

// With one frame played no second-slowest line appears, a 0/0 rate prints as as fast as possible,
// and a zero play time still yields a report.
TEST(SummaryText, OneFrameHasNoSecondSlowestLineAndZeroRatesAreFastAsPossible) {
  PlaybackSummary s = OneSecondAt2997();
  s.frames_played = 1;
  s.rate_numerator = 0;
  s.rate_denominator = 0;
  s.play_ms = 0;  // taken within the millisecond of the first decode
  std::string text = SummaryText(s, "x", 1, 1, 32);
  EXPECT_EQ(text.find("Second slowest"), std::string::npos);
  EXPECT_NE(text.find("Slowest frame: 7 (25.0 frames/sec)\n\nAverage data rate"), std::string::npos);
  EXPECT_NE(text.find("Frame rate played: As fast as possible\n"), std::string::npos);
}

}  // namespace
}  // namespace dova
