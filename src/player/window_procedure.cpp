// The player window's reactions to messages, and the key table.
#include <strings.h>

#include <cstdio>

#include "core/error_text.h"
#include "core/open_movie.h"
#include "core/statistics.h"
#include "core/timing.h"
#include "player/on_screen_line.h"
#include "player/player_state.h"
#include "player/seeking.h"
#include "player/snapshot.h"

namespace dova {
namespace {

void Pause(Player& p, uint32_t on) {
  if (p.movie) PausePlayback(p.movie, static_cast<int>(on));
}

// The position on the on-screen line (with more after it), while a movie plays.
void ShowPosition(Player& p, const std::string& more = "") {
  if (p.movie && !p.end_card_shown) ShowOnScreenLine(p, PositionText(*p.movie) + more);
}

void HandleCharacter(Player& p, uint32_t c) {
  int32_t disabled = p.o.disabled_controls;
  switch (c) {
    case 13:
      if (!(disabled & kNoPauseKeys)) Pause(p, 0);
      break;
    case ' ':
      if (disabled & kNoPauseKeys) break;
      p.user_paused = ~p.user_paused;
      Pause(p, p.user_paused);
      ShowPosition(p);
      break;
    case '.':
      if (!(disabled & kNoSkipKey) && !p.end_card_shown) p.skip_request = true;
      break;
    case 27:
      // Esc leaves full screen first, whatever the keys disabled.
      if (p.full_screen) {
        ToggleFullScreen(p);
        break;
      }
      if (disabled & kNoQuitKey) break;
      p.list_loops = 1;
      p.names.clear();
      if (p.end_card_shown) {
        p.end_request = 2;
      } else {
        p.end_request = 1;
        TakeSummary(p);
      }
      Pause(p, 0);
      break;
    case 'f':
    case 'F': ToggleFullScreen(p); break;
    case 's':
    case 'S':
      if (!p.end_card_shown) TellUser(p, TakeSnapshot(p.movie, p.movie_path));
      break;
    default:
      if (!VolumeKey(c, &p.volume)) break;
      ApplyVolume(p.movie, p.volume, p.o.waveout);
      if (p.services.save_volume) p.services.save_volume(p.volume.level);
      ShowPosition(p, "   " + VolumeText(p.volume));
      break;
  }
}

// A movie file dropped on the window ends the current movie (or the end
// card) and plays next; the rest of the list follows it. /U2, which keeps
// '.' from skipping, keeps drops from doing so too.
void DropFile(Player& p, const std::string& path) {
  if (p.o.disabled_controls & kNoSkipKey) return;
  size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  bool dov = name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".dov") == 0;
  if (!dov) {
    TellUser(p, "Not a .dov movie: " + name);
    return;
  }
  // Checked before the current movie ends: a file that cannot play leaves it
  // playing.
  if (!CheckMovieFile(path.c_str())) {
    TellUser(p, "Cannot play " + name + ": " + MovieErrorText());
    return;
  }
  p.dropped = path;
  p.skip_request = true;
  if (p.end_card_shown) {
    // The list has been played: after the dropped movie, the end card again.
    p.end_card_shown = false;
    p.statistics = p.o.statistics;
    p.list_loops = 1;
  }
}

}  // namespace

void TakeSummary(Player& p) {
  if (!p.movie || p.end_card_shown || !p.movie->frames_decoded) return;
  CollectSummary(p.movie, &p.summary);
  p.summary_taken = true;
}

void TellUser(Player& p, const std::string& text) {
  std::fprintf(stderr, "dovaplay: %s\n", text.c_str());
  ShowOnScreenLine(p, text);
}

void HandleMessage(Player& p, const UiMessage& m) {
  switch (m.kind) {
    case UiMessageKind::kDestroy:
      // A window closed by the user still reports the movie it was playing.
      if (!p.window_gone) TakeSummary(p);
      p.window_gone = true;
      PostUiMessage({UiMessageKind::kQuit});
      break;
    case UiMessageKind::kSetFocus:
      if (!p.o.play_unfocused) Pause(p, p.user_paused);
      p.has_focus = true;
      break;
    case UiMessageKind::kKillFocus:
      if (!p.o.play_unfocused) Pause(p, 1);
      p.has_focus = false;
      break;
    case UiMessageKind::kPaint:
      if (!p.buffer) break;
      if (!p.suppress_black_paint) p.out.black_window(p.buffer);
      p.force_full_copy = kFullCopyFlag;
      p.out.present(p.buffer, nullptr, 1);
      RefreshOnScreenLine(p, true);
      break;
    case UiMessageKind::kMoved:
      if (p.buffer) p.out.set_position(p.buffer, p.video_x, p.video_y);
      break;
    case UiMessageKind::kCharacter: HandleCharacter(p, m.character); break;
    case UiMessageKind::kLeftButtonUp:
      if (p.end_card_shown && p.services.reminder.open_address)
        p.services.reminder.open_address(p.services.site_root + kEndCardQuery);
      break;
    case UiMessageKind::kDoubleClick: ToggleFullScreen(p); break;
    case UiMessageKind::kResized: FitPicture(p); break;
    case UiMessageKind::kKeyDown: SeekKey(p, m.character); break;
    case UiMessageKind::kDropFile: DropFile(p, m.text); break;
    case UiMessageKind::kQuit: break;
  }
}

}  // namespace dova
