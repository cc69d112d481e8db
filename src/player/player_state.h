// The state of one player run, shared by its message loop and its window
// procedure.
#pragma once
#include <cstdint>
#include <string>

#include "core/statistics.h"
#include "platform/file.h"
#include "platform/ui.h"
#include "player/on_screen_line.h"
#include "player/player.h"
#include "player/volume.h"

namespace dova {

// Where the picture is shown: the buffer's displayed size and its position in
// the client area, the statistics band, and the client area's size.
struct PicturePlace {
  int32_t width = 0, height = 0, x = 0, y = 0;
  int32_t band_x = 0, band_y = 0, band_width = 0, band_height = 0;
  int32_t client_width = 0, client_height = 0;
};

// /U bits that disable groups of keys.
constexpr int32_t kNoPauseKeys = 1, kNoSkipKey = 2, kNoQuitKey = 4;

struct Player {
  const PlayerOptions& o;
  const PlayerServices& services;
  const VideoOutputOps& out;

  Window* window = nullptr;
  Movie* movie = nullptr;
  OutputBuffer* buffer = nullptr;
  OutputBuffer* retained = nullptr;
  FileHandle file = kNoFile;
  std::string movie_path;        // the file the movie came from; snapshots go beside it

  int32_t x, y;                  // window (or, with /R, video) position; kCentred: centre
  int32_t video_x = 0, video_y = 0;
  uint32_t display_options;      // with the scaling request bits of the movie
  bool black_background;         // /R, dropped for an end card larger than the screen
  bool statistics;               // /Q, switched off for the end card
  int32_t band_x = 0, band_y = 0, band_width = 0, band_height = 0;
  PicturePlace placed;           // as the placement chose it for the movie or the end card
  bool fitted = false;           // the picture is scaled to the window rather than placed
  bool full_screen = false;
  bool embedded = false;         // inside another program's window (/#): never full screen
  // The picture's part of the buffer (from its top-left) and the shape it
  // keeps when it is scaled to the window.
  uint32_t content_width = 0, content_height = 0, aspect_width = 0, aspect_height = 0;

  uint32_t user_paused = 0;      // 0 or all bits
  bool has_focus = true;
  int end_request = 0;           // 1 end this movie, 2 quit
  bool skip_request = false;
  bool end_card_shown = false;
  uint32_t end_card_deadline = 0;
  bool window_gone = false;
  bool suppress_black_paint = true;
  uint32_t force_full_copy = 0;
  bool show_now = false;         // after a seek: the next frame is shown at once, paused or not
  VolumeState volume;
  OnScreenLine line;

  int32_t movie_loops = 1, list_loops = 1;
  std::string names, saved_names;
  std::string dropped;           // a movie file dropped on the window, played next

  PlaybackSummary summary{};
  bool summary_taken = false;
  bool summary_wanted;           // /S, switched off when nothing was played

  Player(const PlayerOptions& options, const PlayerServices& s)
      : o(options), services(s), out(*s.output), x(options.x), y(options.y),
        display_options(options.display_options), black_background(options.black_background),
        statistics(options.statistics), summary_wanted(options.summary) {}
};

// The window procedure: one message.
void HandleMessage(Player& p, const UiMessage& message);

// Takes the summary of the current movie (when it played a frame).
void TakeSummary(Player& p);

// Draws the statistics line into its band (with /Q).
void DrawStatistics(Player& p);

// Full screen on or off; Esc and a double click come here too.
void ToggleFullScreen(Player& p);
// Scales the picture to the client area with its shape kept and black around
// it, or puts it back where the placement put it when the window is as the
// placement left it.
void FitPicture(Player& p);

// Tells the user what became of something they asked for.
void TellUser(Player& p, const std::string& text);

}  // namespace dova
