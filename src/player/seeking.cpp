#include "player/seeking.h"

#include "core/seek.h"
#include "platform/ui.h"
#include "player/on_screen_line.h"
#include "player/player_state.h"

namespace dova {
namespace {

// The longest a seek may decode before it stops short of its target.
constexpr uint32_t kSeekBudgetMs = 2000;

}  // namespace

void SeekKey(Player& p, uint32_t key) {
  if ((p.o.disabled_controls & kNoSkipKey) || !p.movie || p.end_card_shown) return;
  Movie* m = p.movie;
  const uint32_t shown = FrameOnScreen(*m);
  uint32_t target;
  switch (key) {
    case kKeyLeft: target = FrameAfterSeconds(*m, shown, -5); break;
    case kKeyRight: target = FrameAfterSeconds(*m, shown, 5); break;
    case kKeyDown: target = FrameAfterSeconds(*m, shown, -60); break;
    case kKeyUp: target = FrameAfterSeconds(*m, shown, 60); break;
    case kKeyHome: target = 1; break;
    default: return;
  }
  SeekOutcome out = SeekFrame(m, target, kSeekBudgetMs);
  // After the movie's last frame it was to end; a seek plays on instead.
  if (p.skip_request && p.movie_loops == 0) {
    p.skip_request = false;
    p.movie_loops = 1;
  }
  p.force_full_copy = kFullCopyFlag;
  p.show_now = true;
  std::string text = PositionText(*m, out.frame);
  if (out.cut_short)
    text += "   Seek stopped: too far from a key frame";
  else if (!out.key_frames)
    text += "   No key frames: seeking decodes every frame";
  ShowOnScreenLine(p, text);
}

}  // namespace dova
