// The player: its window, the movies of the list one after another on the
// movie core's schedule, the keys, the end card and the exit.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "core/movie.h"
#include "player/options.h"
#include "player/version_reminder.h"
#include "player/video_output.h"

namespace dova {

struct PlayerServices {
  const VideoOutputOps* output = &DisplayOutput();
  // Installs the sound driver (the queued-buffer one when waveout is set);
  // null plays without sound.
  std::function<void(bool waveout)> install_sound;
  ReminderServices reminder;
  std::string build_date, site_root;
  // The end card: a complete one-frame movie image.
  const uint8_t* end_card = nullptr;
  size_t end_card_size = 0;
  // The remembered volume level (0 … kVolumeSteps) and where a new one is
  // kept; null: full volume, not kept.
  std::function<int()> load_volume;
  std::function<void(int level)> save_volume;
  // Called after every frame shown (tests and the summary of a headless run).
  std::function<void(const Movie& movie, bool end_card)> frame_shown;
  // Called with the on-screen line's text when it is shown, and with an empty
  // text when it is gone (tests).
  std::function<void(const std::string& text)> line_shown;
};

// Plays the names (the option text left after the switches); returns the
// exit code: 0 after normal playback, 1 on errors and the version-check exit.
int RunPlayer(const PlayerOptions& options, const std::string& names, const PlayerServices& services);

constexpr const char kWindowTitle[] = "Dova Video Player";
constexpr const char kErrorTitle[] = "Dova Error";
constexpr const char kSummaryTitle[] = "Dova Playback Summary";
constexpr const char kEndCardQuery[] = "?from=dovaplay&ver=1.5J";

}  // namespace dova
